"""Headless Chromium for the web tests, driven through chromedriver (Debian's chromium and
chromium-driver, found on PATH or in CHROMIUM / CHROMEDRIVER), and the pages served by
scripts/serve-web.sh on a free port."""
import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Pages:
    """scripts/serve-web.sh running in the background; .url is the address it printed, and
    served() the bytes of every file it has served so far."""

    def __enter__(self):
        self.log = tempfile.NamedTemporaryFile(prefix="glyphon-served-", delete=False).name
        self.process = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "serve-web.sh"), "0",
                                         self.log], stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.process.kill()
            raise RuntimeError("serve-web.sh printed no address")
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        os.unlink(self.log)

    def served(self):
        with open(self.log) as log:
            return sum(int(line.split()[-1]) for line in log if line.strip())


def find(name, setting):
    found = os.environ.get(setting) or shutil.which(name)
    if not found:
        raise RuntimeError(f"{name} not found (PATH or {setting})")
    return found


def start_browser(downloads=None, width=1100, height=900):
    options = webdriver.ChromeOptions()
    options.binary_location = find("chromium", "CHROMIUM")
    profile = tempfile.mkdtemp(prefix="glyphon-chromium-")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    # Chromium refuses to start as root with its sandbox; ordinary users keep it.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(find("chromedriver", "CHROMEDRIVER")), options=options)
    driver.set_script_timeout(120)
    driver.glyphon_profile = profile
    if downloads:
        driver.execute_cdp_cmd("Page.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    return driver


def stop_browser(driver):
    profile = driver.glyphon_profile
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


def wait_for(driver, script, seconds=120):
    """Polls the page until script (an expression) is true; False after the bound."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if driver.execute_script("return !!(" + script + ");"):
            return True
        time.sleep(0.1)
    return False


def report(results):
    """Prints "ok NAME" or "FAIL NAME: why" for every (name, passed, why); the exit status."""
    failed = 0
    for name, passed, why in results:
        print(f"ok {name}" if passed else f"FAIL {name}: {why}")
        failed += not passed
    return 1 if failed else 0
