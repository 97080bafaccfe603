"""The demo page in headless Chromium: "Demo" run at load (?demo) with a seed, every image drawn,
the canvas after the run against glyphon-batch --png of the same files and seed, pixel for pixel,
the run's lines against glyphon-batch --plain, the count of images read right against
glyphon-batch --labels, and the About box; before a run the page says what Demo does, and on a
phone's 390 px the page fits, its canvas shown smaller with its 800 x 600 pixels. Prints one line
per case, "ok NAME" or "FAIL NAME: why"; exit status 1 when any failed."""
import base64
import os
import subprocess
import sys
import tempfile

import browser

SEED = 7


def png_pixels(path):
    """RGB bytes of a PNG, through ImageMagick."""
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          stdout=subprocess.PIPE).stdout


def right_of(native, labels_path):
    """Images whose best character is its label, and whose three best hold it, as
    glyphon-batch --labels reads them ("top A B C" lines, in stream order)."""
    out = subprocess.run([native, "--seed", str(SEED), "--labels", labels_path], cwd=browser.ROOT,
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    tops = [line.split()[1:4] for line in out.splitlines() if line.startswith("top ")]
    with open(os.path.join(browser.ROOT, labels_path)) as f:
        labels = [line.strip() for line in f if line.strip()]
    return (sum(t[0] == l for t, l in zip(tops, labels)), sum(l in t for t, l in zip(tops, labels)),
            len(tops))


def check_phone(pages, results):
    """Before Demo, on a phone's 390 px: the page says what Demo does and nothing is wider."""
    driver = browser.start_browser(width=390, height=800)
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 800, "deviceScaleFactor": 1, "mobile": True})
        driver.get(f"{pages.url}index.html?seed={SEED}")
        intro = driver.find_element("id", "intro").text
        results.append(("the page says what Demo does before it runs",
                        "Demo" in intro and "one sample per character" in intro and
                        driver.find_element("id", "intro").is_displayed(), f"intro {intro!r}"))
        wide, canvas = driver.execute_script("""
            const c = document.getElementById('demo-area').getBoundingClientRect();
            return [document.documentElement.scrollWidth,
                    [c.left, c.right, document.getElementById('demo-area').width,
                     document.getElementById('demo-area').height]];""")
        results.append(("fits a phone's 390 px, the canvas scaled with its 800 x 600 pixels",
                        wide <= 390 and canvas[0] >= 0 and canvas[1] <= 390 and
                        canvas[2:] == [800, 600], f"page {wide} px wide, canvas {canvas}"))
    finally:
        browser.stop_browser(driver)


def main():
    native = os.path.join(browser.ROOT, "build", "glyphon-batch")
    results = []
    with tempfile.TemporaryDirectory() as folder, browser.Pages() as pages:
        expected_png = os.path.join(folder, "native.png")
        plain = subprocess.run([native, "--seed", str(SEED), "--plain", "--png", expected_png],
                               cwd=browser.ROOT, check=True, stdout=subprocess.PIPE, text=True).stdout
        driver = browser.start_browser()
        try:
            driver.get(f"{pages.url}index.html?demo&seed={SEED}")
            finished = browser.wait_for(driver, "window.demoState.done || window.demoState.failed")
            fetched = pages.served()
            print(f"first load of the demo page: {fetched} bytes")
            results.append(("first load fetches at most 2 MB", 0 < fetched <= 2 * 1024 * 1024,
                            f"{fetched} bytes"))
            state = driver.execute_script("return window.demoState;")
            images = plain.count("processing image No.")
            results.append(("demo runs at load", finished and state["failed"] is None and
                            state["runs"] == 1, f"state {state}"))
            results.append(("every image drawn", state["frames"] == images + 1,
                            f"{state['frames']} frames for {images} images"))
            data = driver.execute_script(
                "return document.getElementById('demo-area').toDataURL('image/png');")
            page_png = os.path.join(folder, "page.png")
            with open(page_png, "wb") as out:
                out.write(base64.b64decode(data.split(",", 1)[1]))
            same = png_pixels(page_png) == png_pixels(expected_png)
            results.append(("canvas equals glyphon-batch --png", same, "pixels differ"))
            shown = driver.execute_script("return document.getElementById('lines').textContent;")
            results.append(("lines equal glyphon-batch --plain", shown == plain,
                            f"{len(shown.splitlines())} lines on the page, {len(plain.splitlines())} "
                            "from glyphon-batch"))
            right, among_three, count = right_of(native, "input/numeng.labels")
            summary = driver.execute_script("return window.demoState.summary || '';")
            results.append(("the demo tells how many were read right, and what the method is",
                            f"Read right: {right} of {count} images ({among_three} with" in summary
                            and "one-sample method" in summary and "--accurate" in summary,
                            f"glyphon-batch: {right} of {count}; the page: {summary!r}"))
            driver.find_element("id", "about").click()
            opened = driver.execute_script("return document.getElementById('about-box').open;")
            text = driver.find_element("id", "about-box").text
            driver.find_element("id", "about-ok").click()
            closed = not driver.execute_script("return document.getElementById('about-box').open;")
            results.append(("About opens and closes",
                            opened and closed and "Glyphon" in text and "elastic matching" in text,
                            f"opened {opened}, closed {closed}, text {text!r}"))
        finally:
            browser.stop_browser(driver)
        check_phone(pages, results)
    return browser.report(results)


if __name__ == "__main__":
    sys.exit(main())
