#!/usr/bin/env python3
"""glyphon-pad.exe under Wine, written on with the mouse through xdotool on Wine's X window, and
read against the Linux pad on the same points.

Real handwriting (tests/pad/data/pad-strokes: an L and a 7 of UJI writers who chose none of the
shipped samples), placed on the writing area as the Linux pad's test places it:

- the pad starts with its window "Glyphon Pad" and says where its writing area is;
- every drawing is written with the mouse, ended by the pause, and read: the ink the pad kept
  is the points sent (in order, none invented, every stroke's ends there), and its three best,
  their scores and the block are what the Linux pad (build/glyphon-pad, in the same X server)
  reads from the same points;
- every text of the window fits its box at 100 % and at 150 % scaling (the pad measures each
  with its font and prints it: --print-fit), and at 150 % the ink is kept in the same pad pixels
  and reads as the Linux pad reads it;
- Teach: the prompt of the first character, Keep by the button, the drawing kept in the
  writer's folder (strokes.uji, its points those of the ink) with no temporary file left, a
  second pad on the same folder told that the first one holds its lock (LockFileEx);
- Quit closes the pad with status 0.

    pad_test.py BUILD_WINDOWS LINUX_BUILD SOURCE_DIR [SCREENSHOTS_DIR]

Needs DISPLAY and WINEPREFIX (as scripts/test-wine.sh sets them), wine, xdotool and ImageMagick.
Screenshots (after a reading, of a Teach prompt, at 150 %) go to SCREENSHOTS_DIR when given.
Prints one line per check, "ok NAME" or "FAIL NAME: why"; exit status 1 when a check failed.
Every wait is bounded; only the processes started here are stopped.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BUILD, LINUX, SOURCE = (os.path.abspath(a) for a in sys.argv[1:4])
SHOTS = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
sys.path.insert(0, os.path.join(SOURCE, "tests", "pad"))
from pad_test import on_pad, read_fixture  # noqa: E402  (the Linux pad test's placing)

PAD = os.path.join(BUILD, "glyphon-pad.exe")
PROBE = os.path.join(BUILD, "glyphon-probe.exe")
SAMPLES = os.path.join(SOURCE, "data", "numeng-all.pos")
AREA_SIDE = 400
IDM_QUIT, IDM_DONE = 203, 213
KEEP_BUTTON = (340 + 35, 420 + 14)    # the middle of Keep/Read, logical client pixels
MOVE_PAUSE = "0.02"                   # seconds between two moves: Wine merges moves it has not taken
DRAWINGS = (("L", "shipped"), ("7", "teach"))

failures = 0


def check(name, ok, why=""):
    global failures
    if ok:
        print(f"ok {name}", flush=True)
    else:
        failures += 1
        print(f"FAIL {name}: {why}", flush=True)
    return ok


def run(*args, timeout=30, env=None):
    try:
        return subprocess.run(args, capture_output=True, timeout=timeout, check=False, env=env)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(args, 124, b"", b"timed out")


def wait_for(test, seconds, step=0.1):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(step)
    return test()


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Pad:
    """A pad program (glyphon-pad.exe through Wine, or the Linux one), its output in files."""

    def __init__(self, command, work, name):
        self.out_path = os.path.join(work, name + ".out")
        self.err_path = os.path.join(work, name + ".err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        self.ready = wait_for(lambda: re.search(r"ready area (\d+) (\d+) (\d+) ", self.output()), 40)
        self.area = tuple(int(g) for g in self.ready.groups()) if self.ready else (0, 0, 0)
        self.origin, self.dpi = (0, 0), 96

    def output(self):
        with open(self.out_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def errors(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def lines(self, word):
        return [line.split() for line in self.output().splitlines() if line.startswith(word + " ")]

    def screen(self, h, v):
        """Screen pixels of pad pixel (h, v): the writing area scaled, rounded up so that the
        pad's rounding down gives (h, v) back."""
        scale = self.dpi / 96
        x = self.origin[0] + -(-(self.area[0] + h) * self.dpi // 96)
        y = self.origin[1] + -(-(self.area[1] + v) * self.dpi // 96)
        assert scale > 0
        return x, y

    def write(self, strokes, pace=True):
        command = ["xdotool"]
        for s in strokes:
            x, y = self.screen(*s[0])
            command += ["mousemove", "--sync", str(x), str(y), "mousedown", "1"]
            for h, v in s[1:]:
                x, y = self.screen(h, v)
                command += ["mousemove", "--sync", str(x), str(y)]
                if pace:
                    command += ["sleep", MOVE_PAUSE]
            command += ["mouseup", "1"]
        run(*command, timeout=120)

    def read(self, strokes, pace=True):
        """Writes one character, waits for the pause to end it and for its 'read' line."""
        before = len(self.lines("read"))
        self.write(strokes, pace)
        wait_for(lambda: len(self.lines("read")) > before, 40)
        reads, inks = self.lines("read"), self.lines("ink")
        return (reads[before] if len(reads) > before else None,
                inks[before] if len(inks) > before else None)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        try:
            self.process.wait(15)
        except subprocess.TimeoutExpired:
            pass


def start_windows_pad(work, name, folder, extra=()):
    pad = Pad(["wine", PAD, "--samples", windows_path(SAMPLES), "--folder", windows_path(folder),
               "--seed", "1", "--pause", "0.5", "--print-ink", "--print-fit", *extra], work, name)
    client = wait_for(lambda: re.search(r"client (-?\d+) (-?\d+) dpi (\d+)", pad.output()), 10)
    if client:
        pad.origin, pad.dpi = (int(client.group(1)), int(client.group(2))), int(client.group(3))
    time.sleep(0.5)
    return pad


def quit_windows_pad(pad):
    run("wine", PROBE, "--pad", "command", str(IDM_QUIT))
    try:
        return pad.process.wait(20)
    except subprocess.TimeoutExpired:
        pad.stop()
        return None


def ink_strokes(ink_line):
    """[[(h, v)]] of an 'ink S n h v ...' line."""
    values, strokes, at = ink_line[1:], [], 1
    for _ in range(int(values[0])):
        n = int(values[at])
        at += 1
        strokes.append([(int(float(values[at + 2 * k])), int(float(values[at + 2 * k + 1])))
                        for k in range(n)])
        at += 2 * n
    return strokes


def kept_sent_points(kept, sent):
    """Whether every kept stroke is its sent stroke with some moves left out (merged by the
    window system): in order, none invented, both ends there."""
    if len(kept) != len(sent):
        return False
    for k, s in zip(kept, sent):
        if not k or k[0] != s[0] or k[-1] != s[-1]:
            return False
        at = 0
        for p in k:
            while at < len(s) and s[at] != p:
                at += 1
            if at == len(s):
                return False
    return True


def fit_problems(pad, dpi):
    """The texts that do not fit their boxes, of the pad's --print-fit lines at dpi."""
    latest = {}
    for line in pad.output().splitlines():
        m = re.match(r"fit (.+?) width (\d+) box (\d+) height (\d+) box (\d+) lines \d+ dpi (\d+)", line)
        if m and int(m.group(6)) == dpi:
            latest[m.group(1)] = tuple(int(g) for g in m.groups()[1:5])
    bad = [f"{name}: {w} of {bw} wide, {h} of {bh} high" for name, (w, bw, h, bh) in latest.items()
           if w > bw or (bh > 0 and h > bh)]
    return latest, bad


def screenshot(name):
    if SHOTS is None:
        return
    os.makedirs(SHOTS, exist_ok=True)
    run("import", "-window", "root", os.path.join(SHOTS, name))


def crop_to_window(name):
    """The screenshot cut to the pad's window, its frame included."""
    if SHOTS is None:
        return
    path = os.path.join(SHOTS, name)
    m = re.search(r"window (-?\d+) (-?\d+) (-?\d+) (-?\d+)", run("wine", PROBE, "--pad", "window").stdout.decode())
    if m:
        left, top, right, bottom = (max(0, int(g)) for g in m.groups())
        run("convert", path, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage", path)


def linux_readings(work, inks):
    """What the Linux pad reads from each drawing's points, written the same way."""
    linux_pad = os.path.join(LINUX, "glyphon-pad")
    if not os.access(linux_pad, os.X_OK):
        return None
    pad = Pad([linux_pad, "--samples", SAMPLES, "--folder", os.path.join(work, "linux-folder"),
               "--seed", "1", "--pause", "0.5"], work, "linux")
    found = wait_for(lambda: run("xdotool", "search", "--name", "^Glyphon Pad$").stdout.split(), 20)
    readings = []
    if found:
        geometry = run("xdotool", "getwindowgeometry", found[-1]).stdout.decode()
        m = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
        pad.origin = (int(m.group(1)), int(m.group(2))) if m else (0, 0)
        time.sleep(0.5)
        for strokes in inks:
            line, _ = pad.read(strokes, pace=False)
            readings.append(line)
    pad.stop()
    return readings


def same_reading(windows, linux):
    """read C R C R C R block B points P strokes S (ms differ)."""
    return windows is not None and linux is not None and windows[:13] == linux[:13]


def main():
    work = tempfile.mkdtemp(prefix="glyphon-wine-pad-", dir=BUILD)
    try:
        fixture = read_fixture(os.path.join(SOURCE, "tests", "pad", "data", "pad-strokes"))
        drawings = [(label, on_pad(next(s for l, use, s in fixture if l == label and use == kind), AREA_SIDE))
                    for label, kind in DRAWINGS]

        # ---- Reading at 100 % ----
        folder = os.path.join(work, "reader")
        pad = start_windows_pad(work, "reader", folder)
        title = run("xdotool", "search", "--name", "^Glyphon Pad$").stdout.split()
        if not check("glyphon-pad.exe starts: its window \"Glyphon Pad\" and where its writing area is",
                     pad.ready is not None and bool(title) and pad.area[2] == AREA_SIDE,
                     f"status {pad.process.poll()}: {pad.output()[-300:]!r} {pad.errors()[-300:]!r}"):
            pad.stop()
            return 1
        windows_reads, inks = [], []
        for label, strokes in drawings:
            line, ink = pad.read(strokes)
            kept = ink_strokes(ink) if ink else []
            check(f"{label}: the ink the pad kept is the points sent with the mouse",
                  kept_sent_points(kept, strokes), f"{ink[:40] if ink else 'no ink line'}")
            windows_reads.append(line)
            inks.append(kept)
        texts, bad = fit_problems(pad, 96)
        check("every text fits its box at 100 %", not bad and bool(texts), "; ".join(bad) or "no fit lines")
        screenshot("glyphon-pad-windows.png")
        crop_to_window("glyphon-pad-windows.png")
        status = quit_windows_pad(pad)
        check("Quit closes the pad with exit status 0", status == 0, f"status {status}")

        # ---- Teach ----
        folder = os.path.join(work, "writer")
        pad = start_windows_pad(work, "writer", folder, ("--teach", "7L"))
        prompt = wait_for(lambda: re.search(r"fit prompt .* text Write +7 +\(1 of 2, round 1\)",
                                            _prompt_texts(pad)), 10)
        time.sleep(0.5)
        screenshot("glyphon-pad-windows-teach.png")
        crop_to_window("glyphon-pad-windows-teach.png")
        label, strokes = drawings[1]
        pad.write(strokes)
        kx, ky = pad.screen(KEEP_BUTTON[0] - pad.area[0], KEEP_BUTTON[1] - pad.area[1])
        run("xdotool", "mousemove", "--sync", str(kx), str(ky), "click", "1")
        kept_line = wait_for(lambda: pad.lines("kept"), 10)
        uji = os.path.join(folder, "strokes.uji")
        kept = read_fixture(uji) if os.path.isfile(uji) else []
        kept_points = [[(int(h), int(v)) for h, v in s] for s in kept[0][2]] if kept else []
        check("Teach: the pad asks for the first character ('Write  7  (1 of 2, round 1)')",
              bool(prompt), _prompt_texts(pad)[-200:])
        saved = re.search(r"saved in (\S+strokes\.uji)", pad.output())
        check("Teach: the folder's paths are written with Windows' separator (...\\writer\\strokes.uji)",
              bool(saved) and saved.group(1).endswith("\\writer\\strokes.uji") and "/" not in saved.group(1),
              saved.group(1) if saved else pad.output()[-300:])
        check("Teach: Keep keeps the 7 in the writer's folder (strokes.uji), its points those written",
              bool(kept_line) and kept_line[0][:3] == ["kept", "7", "round"] and len(kept) == 1 and
              kept[0][0] == "7" and kept_sent_points(kept_points, strokes),
              f"{kept_line} {[(k[0], len(k[2])) for k in kept]}")
        leftovers = [n for n in os.listdir(folder) if n.startswith(".")]
        check("Teach: the replaced file leaves no temporary file behind", not leftovers, f"{leftovers}")
        second = Pad(["wine", PAD, "--samples", windows_path(SAMPLES), "--folder", windows_path(folder)],
                     work, "second")
        told = wait_for(lambda: run("wine", PROBE, "message").stdout.decode(), 20)
        wait_for(lambda: "another glyphon-pad" in second.errors(), 5)
        check("a second pad on the same folder is told that another one holds its lock",
              "another glyphon-pad" in (told or "") and "another glyphon-pad" in second.errors(),
              f"{told!r} {second.errors()[-200:]!r}")
        second.stop()
        status = quit_windows_pad(pad)
        check("Quit in the middle of a round closes the pad with exit status 0", status == 0,
              f"status {status}")

        # ---- 150 % ----
        set_dpi(144)
        pad = start_windows_pad(work, "large", os.path.join(work, "large"))
        if check("at 150 % the pad knows its scaling (144 dpi)", pad.dpi == 144, f"dpi {pad.dpi}"):
            label, strokes = drawings[0]
            line, ink = pad.read(strokes)
            kept = ink_strokes(ink) if ink else []
            check(f"at 150 %: the ink the pad kept of {label} is the points sent (in pad pixels)",
                  kept_sent_points(kept, strokes), f"{ink[:40] if ink else 'no ink line'}")
            windows_reads.append(line)
            inks.append(kept)
            texts, bad = fit_problems(pad, 144)
            check("every text fits its box at 150 %", not bad and bool(texts), "; ".join(bad) or "no fit lines")
            screenshot("glyphon-pad-windows-150.png")
            crop_to_window("glyphon-pad-windows-150.png")
        quit_windows_pad(pad)
        set_dpi(96)

        # ---- The Linux pad on the same points ----
        linux = linux_readings(work, inks)
        labels = [label for label, _ in drawings] + [drawings[0][0] + " at 150 %"]
        for label, got, want in zip(labels, windows_reads, linux or [None] * len(inks)):
            said = " ".join(got[1:9]) if got else "nothing"
            check(f"{label}: the Windows pad reads what the Linux pad reads from the same points ({said})",
                  same_reading(got, want), f"Windows {got}, Linux {want}")
        if linux is None:
            check("the Linux pad is built", False, f"no {LINUX}/glyphon-pad")
    finally:
        set_dpi(96)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


def _prompt_texts(pad):
    return pad.output()


def set_dpi(dpi):
    """The scaling of the Wine prefix's programs started from now on."""
    reg = os.path.join(BUILD, "dpi.reg")
    with open(reg, "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                f"\"LogPixels\"=dword:{dpi:08x}\n")
    run("wine", "regedit", reg, timeout=60)


if __name__ == "__main__":
    sys.exit(main())
