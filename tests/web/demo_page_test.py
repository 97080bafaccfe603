"""The demo page in headless Chromium: "Demo" run at load (?demo) with a seed, every image drawn,
the canvas after the run against glyphon-batch --png of the same files and seed, pixel for pixel,
the run's lines against glyphon-batch --plain, and the About box. Prints one line per case,
"ok NAME" or "FAIL NAME: why"; exit status 1 when any failed."""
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
    return browser.report(results)


if __name__ == "__main__":
    sys.exit(main())
