#!/usr/bin/env python3
"""The Windows program under Wine in a real X server: the window, its menu, accelerators and
About box, the "Demo" run's picture and output, erasing, and the three ways to close it.

    window_test.py BUILD_WINDOWS LINUX_BATCH SOURCE_DIR

Needs DISPLAY (an X server without a window manager; Wine draws its own frames), WINEPREFIX
prepared with the Wine fonts, wine, xdotool and ImageMagick. Prints one line per check, "ok
NAME" or "FAIL NAME: why"; exit status 1 when a check failed. Every wait is bounded.
"""
import os
import subprocess
import sys
import tempfile
import time

BUILD, LINUX_BATCH, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
GLYPHON = os.path.join(BUILD, "glyphon.exe")
PROBE = os.path.join(BUILD, "glyphon-probe.exe")
WINDOWS_BATCH = os.path.join(BUILD, "glyphon-batch.exe")
WORK = tempfile.mkdtemp(prefix="glyphon-wine-", dir=BUILD)

BG = (0, 103, 153)
SAMPLE = (128, 255, 255)
HEADINGS = [(10, 7), (50, 233), (550, 233), (10, 385)]
HEADING_BOX = (320, 17)          # larger than either platform's heading cells
LABEL_BOX = (16, 17)             # larger than either platform's one-character cells
WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x40000, 0x20000, 0x10000
# Images of input/numeng.1 that the demo processes (every whole one; none is blank).
IMAGES = os.path.getsize(os.path.join(SOURCE, "input/numeng.1")) // 1800

failures = 0


def check(name, ok, why=""):
    global failures
    if ok:
        print(f"ok {name}", flush=True)
    else:
        failures += 1
        print(f"FAIL {name}: {why}", flush=True)


def run(*args, timeout=30):
    return subprocess.run(args, capture_output=True, timeout=timeout, check=False)


def probe(*args):
    out = run("wine", PROBE, *args).stdout.decode()
    return {line.split(" ", 1)[0]: line.split(" ", 1)[1] for line in out.splitlines() if " " in line}


def numbers(text):
    return tuple(int(v) for v in text.split())


def wait_for(test, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(step)
    return test()


class Program:
    """glyphon.exe started from the source folder, where "Demo" finds its files."""

    def __init__(self, cwd=SOURCE):
        self.out_path = os.path.join(WORK, f"stdout-{time.monotonic_ns()}.txt")
        self.out = open(self.out_path, "wb")
        self.err_path = self.out_path.replace("stdout-", "stderr-")
        with open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(["wine", GLYPHON], cwd=cwd, stdout=self.out,
                                            stderr=err)
        self.shown = bool(wait_for(lambda: "window" in probe("window"), 30))
        time.sleep(0.5)

    def stdout(self):
        with open(self.out_path, "rb") as f:
            return f.read()

    def exit_status(self, seconds=15):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def end(self):
        if self.process.poll() is None:
            probe("command", "105")
            if self.exit_status(10) is None:
                self.process.kill()
                self.process.wait(10)
        self.out.close()


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")
    time.sleep(0.3)


def key(name):
    run("xdotool", "key", name)
    time.sleep(0.3)


def about_open():
    return "about" in probe("about")


def raw_rgb(args):
    """Pixels (r, g, b) by rows from ImageMagick, and the width."""
    data = run(*args, timeout=60).stdout
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def screenshot_client():
    x, y, w, h = numbers(probe("window")["client"])
    pixels = raw_rgb(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                      "rgb:-"])
    return pixels, w, h


def picture(path, w, h):
    """The top-left w x h pixels of a PNG file."""
    return raw_rgb(["convert", path, "-crop", f"{w}x{h}+0+0", "-depth", "8", "rgb:-"])


def boxes_contain(boxes, h, v):
    return any(left <= h < right and top <= v < bottom for left, top, right, bottom in boxes)


def heading_boxes():
    return [(x, y, x + HEADING_BOX[0], y + HEADING_BOX[1]) for x, y in HEADINGS]


def label_boxes():
    return [(20 + 30 * k, 60 + 30 * p, 20 + 30 * k + LABEL_BOX[0], 60 + 30 * p + LABEL_BOX[1])
            for k in range(17) for p in range(3)]


def differences(a, b, w, h, skip):
    """Pixels where a and b differ outside the boxes: count and the first few positions."""
    found = []
    for v in range(h):
        for hh in range(w):
            i = v * w + hh
            if a[i] != b[i] and not boxes_contain(skip, hh, v):
                found.append((hh, v, a[i], b[i]))
    return found


def glyphs():
    """{character: (width, height, rows of '0'/'1')} as TextOutA draws them under Wine."""
    table = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    out = run("wine", PROBE, "glyphs", table).stdout.decode().splitlines()
    found = {}
    for line in out:
        _, ch, w, h, rows = line.split(" ")
        found[ch] = (int(w), int(h), rows.split("/"))
    return found


def label_at(pixels, w, x, y, table):
    """The character whose TextOutA cell, sample colour on bg_color, stands at (x, y)."""
    for ch, (gw, gh, rows) in table.items():
        if all(pixels[(y + r) * w + x + c] == (SAMPLE if rows[r][c] == "1" else BG)
               for r in range(gh) for c in range(gw)):
            return ch
    return None


def check_window():
    program = Program()
    check("the window appears", program.shown,
          f"no window titled Glyphon; exit status {program.process.poll()}")
    info = probe("window")
    check("window rectangle (100, 50, 900, 650)", numbers(info.get("window", "0 0 0 0")) ==
          (100, 50, 900, 650), info.get("window"))
    check("title Glyphon", info.get("title") == "Glyphon", info.get("title"))
    style = int(info.get("style", "0"), 16)
    check("no sizing border, no minimise or maximise box",
          style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) == 0, hex(style))
    before, w, h = screenshot_client()
    check("until the first Demo the client area shows one colour", len(set(before)) == 1,
          f"{len(set(before))} colours")
    window_colour = before[0]

    # The menu bar: "About" stands right of "Demo", on the bar under the caption.
    left, top = numbers(info["window"])[:2]
    cx, cy = numbers(info["client"])[:2]
    bar_y = cy - 9
    click(left + 73, bar_y)
    check("About by a click on the menu bar opens the About box", wait_for(about_open, 5))
    check("the About box disables the main window", probe("enabled").get("enabled") == "0")
    key("Escape")
    check("Esc closes the About box", wait_for(lambda: not about_open(), 5))
    click(cx + 400, cy + 300)
    key("alt+slash")
    check("Alt+/ opens the About box", wait_for(about_open, 5))
    key("Return")
    check("Enter closes the About box", wait_for(lambda: not about_open(), 5))
    key("alt+question")
    check("Alt+? opens the About box", wait_for(about_open, 5))
    ok = numbers(probe("about").get("ok", "0 0 0 0"))
    click((ok[0] + ok[2]) // 2, (ok[1] + ok[3]) // 2)
    check("OK closes the About box", wait_for(lambda: not about_open(), 5))
    key("slash")
    key("question")
    check("/ and ? without Alt do nothing", not wait_for(about_open, 1))
    probe("command", "200")
    time.sleep(0.5)
    check("an unknown command does nothing", program.process.poll() is None and not about_open())

    # "Demo", and a click on "About" given right after it: the click waits in the queue until
    # the run is over, so the About box opens only after the run's last line.
    click(left + 30, bar_y)
    click(left + 73, bar_y)
    check("the About box comes after the run", wait_for(about_open, 120))
    done = program.stdout()
    check("a click during the run waits for its end", done.count(b"processing image") == IMAGES
          and done.endswith(b"matched : "), f"{done.count(b'processing image')} images done")
    out = program.stdout()
    key("Escape")
    wait_for(lambda: not about_open(), 5)
    plain = run(LINUX_BATCH, "--samples", os.path.join(SOURCE, "data/numeng.pos"), "--images",
                os.path.join(SOURCE, "input/numeng.1"), "--plain", timeout=120).stdout
    check("standard output: the progress lines, byte for byte as glyphon-batch --plain",
          out == plain, f"{len(out)} bytes against {len(plain)}")

    shot, w, h = screenshot_client()
    linux_png = os.path.join(WORK, "linux.png")
    windows_png = os.path.join(WORK, "windows.png")
    run(LINUX_BATCH, "--seed", "1", "--png", linux_png, timeout=120)
    run("wine", WINDOWS_BATCH, "--seed", "1", "--png", windows_png, timeout=120)
    text_boxes = heading_boxes() + label_boxes()
    found = differences(shot, picture(linux_png, w, h), w, h, text_boxes)
    check("Demo draws what glyphon-batch --png draws outside the text cells", not found,
          f"{len(found)} pixels differ, first {found[:3]}")
    found = differences(shot, picture(windows_png, w, h), w, h, label_boxes())
    check("the headings are TextOutA's, pixel for pixel (glyphon-batch.exe --png)", not found,
          f"{len(found)} pixels differ, first {found[:3]}")
    table = glyphs()
    labels = [label_at(shot, w, 20 + 30 * k, 60 + 30 * p, table) for k in range(min(17, IMAGES))
              for p in range(3)]
    check("every result label is one character as TextOutA draws it", None not in labels,
          f"{labels.count(None)} of {len(labels)} cells are no character")

    probe("erase")
    time.sleep(1)
    erased, w, h = screenshot_client()
    check("RedrawWindow(INVALIDATE | ERASE) erases to the window colour; nothing is drawn again",
          set(erased) == {window_colour}, f"{len(set(erased))} colours")

    # A second run, started by another program's command 132: the window is cleared again, and
    # the input strip goes on in the column after the first run's last (image k of a run is drawn
    # in column (run * IMAGES + k) mod 17). Its column c thus shows what column
    # (c - IMAGES) mod 17 of one run shows.
    probe("command", "132")
    check("command 132 runs Demo again",
          wait_for(lambda: program.stdout().count(b"matched : ") == 2 * IMAGES, 120))
    time.sleep(0.5)
    again, w, h = screenshot_client()
    linux = picture(linux_png, w, h)
    strip = [(10, 25, 10 + 30 * 17, 55)]
    found = differences(again, linux, w, h, text_boxes + strip)
    check("the second run draws the same outside the input strip and the texts", not found,
          f"{len(found)} pixels differ, first {found[:3]}")
    moved = [c for c in range(17)
             if any(again[v * w + 10 + 30 * c + x] != linux[v * w + 10 + 30 * ((c - IMAGES) % 17) + x]
                    for v in range(25, 55) for x in range(30))]
    check("the second run's input strip starts in the column after the first run's", not moved,
          f"columns {moved} differ")

    probe("command", "105")
    check("command 105 closes the window with exit status 0", program.exit_status() == 0,
          f"status {program.process.poll()}")
    program.end()


def check_closing():
    program = Program()
    right, top = numbers(probe("window")["window"])[2], 50
    click(right - 14, top + 12)
    check("the close box closes the window with exit status 0", program.exit_status() == 0,
          f"status {program.process.poll()}")
    program.end()

    program = Program()
    cx, cy = numbers(probe("window")["client"])[:2]
    click(cx + 400, cy + 300)
    key("alt+F4")
    check("Alt+F4 closes the window with exit status 0", program.exit_status() == 0,
          f"status {program.process.poll()}")
    program.end()


def check_fatal_error():
    """A run that cannot open its files ends the whole program from inside "Demo", after a
    message box that says why."""
    empty = tempfile.mkdtemp(dir=WORK)
    program = Program(cwd=empty)
    left = numbers(probe("window")["window"])[0]
    cy = numbers(probe("window")["client"])[1]
    click(left + 30, cy - 9)
    # The line goes to standard output first; then a message box shows it (a program started
    # from Explorer has no standard output) and the program waits for it to be closed.
    wait_for(lambda: program.stdout() != b"", 30)
    time.sleep(1.0)
    check("Demo without its files: the program waits on a message box", program.process.poll() is None,
          f"status {program.process.poll()}")
    key("Return")
    status = program.exit_status(30)
    check("Demo without its files: exit status -1 (255) once the box is closed", status == 255,
          f"status {status}")
    out = program.stdout()
    check("Demo without its files: one line on standard output",
          out == b"cannot open file data/numeng.pos\n", repr(out))
    program.end()


def main():
    check_window()
    check_closing()
    check_fatal_error()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
