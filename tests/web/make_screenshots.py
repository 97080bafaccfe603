"""Makes the screenshots of docs/web.md: docs/web-demo.png (the demo page after a run, seed 7) and
docs/web-pad.png (the pad page after reading a handwritten L of tests/pad/data/pad-strokes).
Run after scripts/build-web.sh: /usr/bin/python3 tests/web/make_screenshots.py"""
import os
import sys

import browser

sys.path.insert(0, os.path.join(browser.ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(browser.ROOT, "tests", "pad"))
from pad_test import on_pad, read_fixture  # noqa: E402
from pad_page_test import read_now, write_with_mouse  # noqa: E402


def main():
    docs = os.path.join(browser.ROOT, "docs")
    with browser.Pages() as pages:
        driver = browser.start_browser(width=840, height=900)
        try:
            driver.get(f"{pages.url}index.html?demo&seed=7")
            browser.wait_for(driver, "window.demoState.done")
            driver.save_screenshot(os.path.join(docs, "web-demo.png"))
        finally:
            browser.stop_browser(driver)
        driver = browser.start_browser(width=1000, height=760)
        try:
            driver.get(f"{pages.url}pad.html?pause=0")
            browser.wait_for(driver, "padState.ready")
            fixture = read_fixture(os.path.join(browser.ROOT, "tests", "pad", "data", "pad-strokes"))
            # The first L of the drawings that the shipped samples read as L.
            for label, _, strokes in fixture:
                if label != "L":
                    continue
                driver.execute_script("document.getElementById('clear').click();")
                write_with_mouse(driver, on_pad(strokes, 400))
                if read_now(driver)["best"][0] == "L":
                    break
            driver.save_screenshot(os.path.join(docs, "web-pad.png"))
        finally:
            browser.stop_browser(driver)


if __name__ == "__main__":
    main()
