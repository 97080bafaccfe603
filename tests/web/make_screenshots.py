"""Makes the screenshots of docs/web.md, in headless Chromium:
  docs/web-demo.png             the demo page after a run (seed 7)
  docs/web-demo-phone.png       the same on a phone's 390 px, its whole length
  docs/web-pad.png              the pad page after reading a handwritten L of tests/pad/data/pad-strokes
  docs/web-pad-teach-set.png    Teach asking for its set
  docs/web-pad-teach-prompt.png a Teach round's prompt
  docs/web-pad-teach-done.png   the end of the round said
  docs/web-pad-teach-end.png    after End teaching: a reading with your samples and the shipped ones
  docs/web-pad-tap.png          a tap refused as too little ink
Run after scripts/build-web.sh: /usr/bin/python3 tests/web/make_screenshots.py"""
import os
import sys

import browser

sys.path.insert(0, os.path.join(browser.ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(browser.ROOT, "tests", "pad"))
from pad_test import on_pad, read_fixture  # noqa: E402
from pad_page_test import read_now, write_with_mouse  # noqa: E402

DOCS = os.path.join(browser.ROOT, "docs")


def whole_page(driver, name, width):
    """A screenshot of the page's whole length at width CSS pixels."""
    height = driver.execute_script("return document.documentElement.scrollHeight;")
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 500})
    driver.save_screenshot(os.path.join(DOCS, name))


def demo_pages(pages):
    driver = browser.start_browser(width=840, height=1000)
    try:
        driver.get(f"{pages.url}index.html?demo&seed=7")
        browser.wait_for(driver, "window.demoState.done")
        whole_page(driver, "web-demo.png", 840)
    finally:
        browser.stop_browser(driver)
    driver = browser.start_browser(width=390, height=800)
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 800, "deviceScaleFactor": 1, "mobile": True})
        driver.get(f"{pages.url}index.html?demo&seed=7")
        browser.wait_for(driver, "window.demoState.done")
        whole_page(driver, "web-demo-phone.png", 390)
    finally:
        browser.stop_browser(driver)


def pad_pages(pages):
    fixture = read_fixture(os.path.join(browser.ROOT, "tests", "pad", "data", "pad-strokes"))
    driver = browser.start_browser(width=1000, height=800)
    try:
        driver.get(f"{pages.url}pad.html?pause=0")
        browser.wait_for(driver, "padState.ready")
        # The first L of the drawings that the shipped samples read as L.
        for label, _, strokes in fixture:
            if label != "L":
                continue
            driver.execute_script("document.getElementById('clear').click();")
            write_with_mouse(driver, on_pad(strokes, 400))
            if read_now(driver)["best"][0] == "L":
                break
        whole_page(driver, "web-pad.png", 1000)
        driver.execute_script("document.getElementById('clear').click();"
                              "document.getElementById('teach').click();")
        whole_page(driver, "web-pad-teach-set.png", 1000)
        driver.execute_script("document.getElementById('teach-set').value = 'LO';"
                              "document.getElementById('teach-start').click();")
        whole_page(driver, "web-pad-teach-prompt.png", 1000)
        by_label = {}
        for label, _, strokes in fixture:
            by_label.setdefault(label, strokes)
        for label in "LO":
            kept = driver.execute_script("return padState.kept;")
            write_with_mouse(driver, on_pad(by_label[label], 400))
            driver.execute_script("document.getElementById('keep').click();")
            browser.wait_for(driver, f"padState.kept > {kept}", 30)
        browser.wait_for(driver, "padState.files && padState.files.blocks == 1", 30)
        whole_page(driver, "web-pad-teach-done.png", 1000)
        driver.execute_script("document.getElementById('teach-cancel').click();")
        for label, _, strokes in fixture[30:]:
            if label == "L":
                write_with_mouse(driver, on_pad(strokes, 400))
                read_now(driver)
                break
        whole_page(driver, "web-pad-teach-end.png", 1000)
        driver.execute_script("document.getElementById('clear').click();")
        write_with_mouse(driver, [[(200, 200)]])
        read_now(driver)
        whole_page(driver, "web-pad-tap.png", 1000)
    finally:
        browser.stop_browser(driver)


def main():
    with browser.Pages() as pages:
        demo_pages(pages)
        pad_pages(pages)


if __name__ == "__main__":
    main()
