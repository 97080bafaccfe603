"""The pad page in headless Chromium, against glyphon-pad's own code (build/web-pad-reference):
drawings of real handwriting (tests/pad/data/pad-strokes) written with mouse pointer events and
with touches on a phone-sized screen, read as the native pad reads the same strokes with the
shipped drawings and their parameters (the same image, input points, three best, rank sums and
bent sample); a single tap refused with one message; what the page shows beside the answer (the
votes, the captions, the legend); a Teach round (its set chosen first, the prompt, the round's end
said, "My samples" chosen after End) kept in IndexedDB and downloaded as strokes.uji and
samples.pos equal to the native pad's files of the same drawings; a bad sample file loaded (one
message, the page goes on); and the page working on with its server gone. Prints "ok NAME" or
"FAIL NAME: why" per case, the bytes of the first load and the reading times; exit status 1 when
any failed."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import browser

sys.path.insert(0, os.path.join(browser.ROOT, "tests", "support"))
sys.path.insert(0, os.path.join(browser.ROOT, "tests", "pad"))
from pad_test import on_pad, read_fixture  # noqa: E402  (the pad tests' handwriting helpers)

SEED = 1
SAMPLES = "data/numeng-all.pos"   # the shipped drawings, read with data/numeng-all.params
READINGS = 10          # drawings of the fixture written with the mouse
REFERENCE = os.path.join(browser.ROOT, "build", "web-pad-reference")

results = []


def check(name, passed, why=""):
    results.append((name, bool(passed), why))
    return passed


BLOCKS = "all"                     # its whole blocks, as the page reads it
WORKERS = os.environ.get("GLYPHON_WEB_WORKERS")   # the page's workers (?workers=N); its default


def native_readings(drawings, samples=SAMPLES, blocks=BLOCKS, own=None):
    """The native pad's readings of the drawings (lists of strokes of (h, v)); with own (a
    strokes.uji), with the writer's drawings read together with the samples."""
    text = "".join(" ".join([str(len(d))] + [f"{len(s)} " + " ".join(f"{h} {v}" for h, v in s)
                                              for s in d]) + "\n" for d in drawings)
    out = subprocess.run([REFERENCE, "read", os.path.join(browser.ROOT, samples), str(blocks),
                          str(SEED)] + ([own] if own else []), input=text, stdout=subprocess.PIPE,
                         text=True, check=True)
    return [json.loads(line) for line in out.stdout.splitlines()]


def same_reading(page, native):
    """The same reading: the image, input points, three best, rank sums, votes, bent sample."""
    if not native["read"]:
        return not page["read"]
    keys = ("read", "best", "rank", "block", "image", "input", "bent", "votes")
    return all(page[k] == native[k] for k in keys)


def area_box(driver):
    return driver.execute_script("""
        const a = document.getElementById('writing'), r = a.getBoundingClientRect();
        return [r.left + a.clientLeft, r.top + a.clientTop, a.clientWidth];""")


def write_with_mouse(driver, strokes):
    left, top, width = area_box(driver)
    scale = width / 400
    send = lambda kind, h, v, buttons: driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
        "type": kind, "x": left + h * scale, "y": top + v * scale, "button": "left",
        "buttons": buttons, "clickCount": 1, "pointerType": "mouse"})
    for stroke in strokes:
        send("mouseMoved", *stroke[0], 0)
        send("mousePressed", *stroke[0], 1)
        for h, v in stroke[1:]:
            send("mouseMoved", h, v, 1)
        send("mouseReleased", *stroke[-1], 0)


def write_with_touch(driver, strokes):
    left, top, width = area_box(driver)
    scale = width / 400
    point = lambda h, v: [{"x": left + h * scale, "y": top + v * scale, "id": 1}]
    for stroke in strokes:
        driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                               {"type": "touchStart", "touchPoints": point(*stroke[0])})
        for h, v in stroke[1:]:
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchMove", "touchPoints": point(h, v)})
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def read_now(driver):
    """Presses "Read" and returns the page's reading of what was written."""
    before = driver.execute_script("return padState.readings.length;")
    driver.execute_script("document.getElementById('read').click();")
    if not browser.wait_for(driver, f"padState.readings.length > {before}", 60):
        return None
    return driver.execute_script("return padState.readings[padState.readings.length - 1];")


def as_points(strokes):
    return [[[int(h), int(v)] for h, v in s] for s in strokes]


def check_mouse(driver, fixture):
    page_times, native_times, agreed, same_strokes = [], [], 0, 0
    chosen = fixture[:READINGS]
    written = [on_pad(strokes, 400) for _, _, strokes in chosen]
    page = []
    for strokes in written:
        driver.execute_script("document.getElementById('clear').click();")
        write_with_mouse(driver, strokes)
        page.append(read_now(driver))
        if len(page) == 1 and page[0]:
            print(f"first reading after the page was ready: {page[0]['pageMs']:.0f} ms")
    if not check("mouse drawings read", all(page), "a reading did not come"):
        return
    native = native_readings([p["strokes"] for p in page])
    for strokes, p, n in zip(written, page, native):
        same_strokes += p["strokes"] == as_points(strokes)
        agreed += same_reading(p, n)
        page_times.append(p["pageMs"])
        native_times.append(n["ms"])
    check("pointer events give the strokes written", same_strokes == len(written),
          f"{same_strokes} of {len(written)}")
    check("page readings equal the native pad's", agreed == len(written),
          f"{agreed} of {len(written)} the same")
    last = page[-1]
    ranks = driver.find_element("id", "ranks").text
    captions = [e.text for e in driver.find_elements("css selector", ".views figcaption")]
    check("with the vote the page shows the votes, in the order shown",
          all(p["voters"] == 16 and (p["votes"] == sorted(p["votes"], reverse=True) or p["by_size"])
              for p in page), f"votes {[p['votes'] for p in page]}")
    check("the page says what the numbers are",
          f"Votes of the 16 closest samples: {last['best'][0]} {last['votes'][0]}" in ranks and
          "most votes first" in ranks, f"shown {ranks!r}")
    check("captions and the red/blue legend under the pictures",
          len(captions) == 2 and "Red: your points" in captions[1] and
          "Blue: the closest sample bent onto them" in captions[1], f"captions {captions}")
    print(f"reading times over {len(written)} drawings: page median "
          f"{statistics.median(page_times):.1f} ms (max {max(page_times):.1f}), native pad median "
          f"{statistics.median(native_times):.1f} ms (max {max(native_times):.1f})")


def check_touch(pages, fixture):
    """A phone-sized screen with touch: the area fits, touches do not scroll the page."""
    driver = browser.start_browser(width=390, height=700)
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 700, "deviceScaleFactor": 2, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True})
        driver.get(f"{pages.url}pad.html?pause=0&seed={SEED}")
        if not check("pad starts on a phone screen", browser.wait_for(driver, "padState.ready", 60)):
            return
        left, top, width = area_box(driver)
        fits = left >= 0 and left + width <= 390
        taller = driver.execute_script("return document.documentElement.scrollHeight > innerHeight;")
        label, _, strokes = fixture[READINGS]
        written = on_pad(strokes, 400)
        # Strokes that run downwards: a touch the page let through would scroll it.
        write_with_touch(driver, written)
        scrolled = driver.execute_script("return scrollY;")
        reading = read_now(driver)
        check("writing area fits a phone screen", fits, f"area {left}..{left + width} of 390")
        check("touches do not scroll the page", taller and scrolled == 0,
              f"page taller than the screen: {taller}, scrolled {scrolled}")
        kinds = driver.execute_script("return padState.strokes.length;")
        if check("touch drawing read", reading is not None and kinds == len(written)):
            native = native_readings([reading["strokes"]])[0]
            check("touch reading equals the native pad's", same_reading(reading, native),
                  f"page {reading['best']} {reading['rank']}, native {native['best']} {native['rank']}")
    finally:
        browser.stop_browser(driver)


def shown(driver, element):
    return driver.execute_script(f"return !document.getElementById('{element}').hidden;")


def check_teach(driver, fixture, downloads):
    by_label = {}
    for label, _, strokes in fixture:
        by_label.setdefault(label, strokes)
    driver.execute_script("document.getElementById('teach').click();")
    check("Teach asks for the set before a round starts",
          shown(driver, "teach-setup") and not shown(driver, "prompt") and
          not shown(driver, "teach-controls"), "the set box or a round showed otherwise")
    driver.execute_script("document.getElementById('teach-set').value = 'LO';"
                          "document.getElementById('teach-start').click();")
    prompt = driver.find_element("id", "prompt").text
    size = driver.execute_script(
        "return parseFloat(getComputedStyle(document.querySelector('.prompt-character')).fontSize);")
    check("the prompt is large", shown(driver, "prompt") and prompt.startswith("Write  L") and
          size >= 24, f"prompt {prompt!r}, {size} px")
    for label in "LO":
        write_with_mouse(driver, on_pad(by_label[label], 400))
        kept = driver.execute_script("return padState.kept;")
        driver.execute_script("document.getElementById('keep').click();")
        browser.wait_for(driver, f"padState.kept > {kept}", 30)
    prompt = driver.find_element("id", "prompt").text
    check("the round's end is said", prompt.startswith("Round 1 done") and
          shown(driver, "teach-setup") and "Start round 2" in
          driver.find_element("id", "teach-start").text, f"prompt {prompt!r}")
    made = browser.wait_for(driver, "padState.files && padState.kept == 2 && "
                            "!document.getElementById('downloads').hidden", 30)
    if not check("Teach round kept", made, "no files after two kept drawings"):
        return
    time.sleep(1)   # the set "My samples" joins after the files
    for name in ("strokes", "samples"):
        driver.execute_script(f"document.getElementById('download-{name}').click();")
    files = [os.path.join(downloads, f) for f in ("strokes.uji", "samples.pos")]
    end = time.monotonic() + 30
    while time.monotonic() < end and not all(os.path.exists(f) for f in files):
        time.sleep(0.2)
    if not check("downloads strokes.uji and samples.pos", all(os.path.exists(f) for f in files)):
        return
    native_pos = os.path.join(downloads, "native.pos")
    text = subprocess.run([REFERENCE, "teach", files[0], os.path.join(browser.ROOT, SAMPLES),
                           native_pos], stdout=subprocess.PIPE, check=True).stdout
    with open(files[0], "rb") as f:
        uji = f.read()
    with open(files[1], "rb") as f, open(native_pos, "rb") as g:
        same_samples = f.read() == g.read()
    check("strokes.uji as the pad writes it", uji == text and b'"L"' in uji and b'"O"' in uji)
    check("samples.pos as the pad makes it", same_samples)
    ending = driver.find_element("id", "teach-cancel")
    check("after the round, End teaching is offered", ending.is_displayed() and
          ending.text == "End teaching" and not shown(driver, "teach-controls"), f"{ending.text!r}")
    ending.click()
    chosen = driver.execute_script(
        "const s = document.getElementById('samples'); return s.options[s.selectedIndex].text;")
    check("\"My samples\" (with the shipped ones) chosen after End",
          chosen.startswith("My samples + shipped"), f"chosen {chosen!r}")
    # Read with them: as the native pad reads with the writer's drawings and the shipped ones.
    label, _, strokes = fixture[READINGS + 2]
    driver.execute_script("document.getElementById('clear').click();")
    write_with_mouse(driver, on_pad(strokes, 400))
    reading = read_now(driver)
    native = reading and native_readings([reading["strokes"]], own=files[0])[0]
    check("a reading with your samples and the shipped ones equals the native pad's",
          reading is not None and reading["read"] and same_reading(reading, native),
          f"page {reading and reading.get('best')}, native {native and native['best']}")
    # Kept in the browser: a new page has the drawings and makes the same files.
    driver.refresh()
    again = browser.wait_for(driver, "padState.ready && padState.files", 60)
    blocks = driver.execute_script("return padState.files && padState.files.blocks;")
    check("drawings kept in IndexedDB across a reload", again and blocks == 1, f"blocks {blocks}")


def check_tap(driver):
    """A single tap is too little ink: one message, no answer."""
    driver.execute_script("document.getElementById('clear').click();")
    before = driver.execute_script("return padState.messages.length;")
    write_with_mouse(driver, [[(200, 200)]])
    reading = read_now(driver)
    messages = driver.execute_script(f"return padState.messages.slice({before});")
    best = driver.find_element("id", "best").text
    check("a single tap is refused with one message",
          reading is not None and not reading["read"] and best == "" and
          len([m for m in messages if m != "Reading…"]) == 1 and
          messages[-1] == "Too little ink to read: a dot or a speck.", f"reading {reading and reading.get('best')}, "
          f"shown {best!r}, messages {messages}")


def check_bad_file(driver, folder):
    bad = os.path.join(folder, "bad.pos")
    with open(bad, "wb") as f:
        f.write(b"not a sample file\n" * 10)
    before = driver.execute_script("return padState.messages.length;")
    driver.find_element("id", "load").send_keys(bad)
    browser.wait_for(driver, f"padState.messages.length > {before}", 30)
    time.sleep(0.5)
    messages = driver.execute_script(f"return padState.messages.slice({before});")
    shown = driver.execute_script("return document.getElementById('status').className;")
    check("a bad sample file: one message", len(messages) == 1 and "bad.pos" in messages[0] and
          shown == "error", f"messages {messages}")


def main():
    fixture = read_fixture(os.path.join(browser.ROOT, "tests", "pad", "data", "pad-strokes"))
    with tempfile.TemporaryDirectory() as folder:
        downloads = os.path.join(folder, "downloads")
        os.mkdir(downloads)
        pages = browser.Pages().__enter__()
        served = True
        try:
            check_touch(pages, fixture)
            driver = browser.start_browser(downloads=downloads)
            try:
                before = pages.served()
                driver.get(f"{pages.url}pad.html?pause=0&seed={SEED}" +
                           (f"&workers={WORKERS}" if WORKERS else ""))
                if check("pad starts", browser.wait_for(driver, "padState.ready", 60)):
                    fetched = pages.served() - before
                    counted = driver.execute_script("return padState.transferred;")
                    workers = driver.execute_script("return padState.workers;")
                    print(f"first load of the pad page ({workers} workers): {fetched} bytes served, "
                          f"{counted} bytes transferred as Chromium counts them (Performance API)")
                    check("first load fetches at most 2 MB", 0 < fetched <= 2 * 1024 * 1024 and
                          0 < counted <= 2 * 1024 * 1024, f"{fetched} bytes served, {counted} counted")
                    check_mouse(driver, fixture)
                    check_tap(driver)
                    check_teach(driver, fixture, downloads)
                    # The network off: the server is gone; the page reads and loads files on.
                    pages.__exit__(None, None, None)
                    served = False
                    check_bad_file(driver, folder)
                    label, _, strokes = fixture[READINGS + 1]
                    driver.execute_script("document.getElementById('clear').click();")
                    write_with_mouse(driver, on_pad(strokes, 400))
                    reading = read_now(driver)
                    ok = reading is not None and same_reading(
                        reading, native_readings([reading["strokes"]])[0])
                    check("reads on with the server gone, after a bad file", ok)
            finally:
                browser.stop_browser(driver)
        finally:
            if served:
                pages.__exit__(None, None, None)
    return browser.report(results)


if __name__ == "__main__":
    sys.exit(main())
