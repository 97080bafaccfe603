#!/usr/bin/env python3
"""glyphon-pad in a real X server, written on with xdotool (press, move, release).

Starts its own Xvfb and openbox (tests/support/xharness.py) and writes real handwriting
(tests/pad/data/pad-strokes: UJI writers 10 and 11, who chose none of the shipped samples),
each drawing scaled into the writing area and rounded to whole pixels:

- read: the image the pad shows is, bit for bit, what glyphon-stream draws from the same
  trajectory; an L and an O (as a UJI class) come out among the three best with the shipped
  samples; a pause after pen up ends a character as Enter does; Ctrl+Z, Delete, at most 100
  strokes, Alt+/ for About;
- teach: a round of all 62 characters, killed after five of them and started again, goes on at
  the sixth (PageDown and PageUp move through the set); the trajectory file holds exactly the
  strokes drawn and glyphon-stream reads it; the sample file glyphon-batch reads, and it is byte
  for byte what glyphon-samples makes from the same strokes with the counts measured by
  glyphon-batch; the pad then reads with it, alone and with the shipped samples; two rounds of
  a set, closed with Alt+F4 after the first character and started again, give two blocks;
- bad files: a foreign sample file and an unreadable trajectory file (garbage, a dangling link)
  each give one message, the pad goes on, and the unreadable file is left as it was; the same
  from the Open dialog;
- the folder: a second pad on it says so in one line and one message (over the middle of its
  window) and does not teach; a full disk (a small tmpfs, root only) is told of and the old
  trajectory file stays whole;
- as users asked: in Teach a pause keeps nothing; a kept drawing shows in grey; Ctrl+Z after a
  reading clears it; no maximise; the pause and the sample choice kept between starts;
- install: the desktop entry starts the installed pad where the shipped samples are.

GLYPHON_PAD_CHECKS (names joined by commas, e.g. "open") runs those checks alone.
Every wait is bounded; only the processes started here are stopped.
"""
import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xharness as xw  # noqa: E402  (the X server, window and picture helpers)

CHARS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
DRAWN_SIDE = 300          # the larger side of a drawing on the 400-pixel writing area
SKIPPED = 77              # the status CTest takes for a skipped test
KILLED_AFTER = 5          # characters of the round written before the pad is killed


def blocks_per_round():
    """The blocks one round of the writer's drawings reads in beside the shipped ones: the round's
    own and one per variant of SHIPPED_VARIANTS (pen/variants.h), which the pad makes of it."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'pen', 'variants.h')
    found = re.search(r'SHIPPED_VARIANTS = "([^"]*)";', open(header).read())
    return 1 + len([v for v in found.group(1).split(',') if v]) if found else 0


args = None
log, check, require, run, wait_for = xw.log, xw.check, xw.require, xw.run, xw.wait_for


# ---- Handwriting -----------------------------------------------------------------------------

def read_fixture(path):
    """[(label, use, strokes)] with strokes a list of lists of (h, v), from a UJI Pen Characters
    file (whose comments may be Latin-1); use is the word after the label, if any."""
    drawings = []
    with open(path, encoding='latin-1') as f:
        for line in f:
            if line.startswith('.SEGMENT'):
                drawings.append((line.split('"')[1], line.split('"')[2].strip(), []))
            elif line.startswith('.PEN_DOWN'):
                drawings[-1][2].append([])
            elif line.strip() and not line.startswith('.') and drawings:
                h, v = line.split()
                drawings[-1][2][-1].append((float(h), float(v)))
    return drawings


def on_pad(strokes, side):
    """The drawing scaled so that its larger side is DRAWN_SIDE, centred on the area, in whole
    pixels; a point equal to the one before it is left out (the pointer does not move)."""
    hs = [h for s in strokes for h, _ in s]
    vs = [v for s in strokes for _, v in s]
    scale = DRAWN_SIDE / max(max(hs) - min(hs), max(vs) - min(vs), 1)
    mid_h, mid_v = (max(hs) + min(hs)) / 2, (max(vs) + min(vs)) / 2
    placed = []
    for s in strokes:
        points = []
        for h, v in s:
            p = (min(side - 1, max(0, round(side / 2 + (h - mid_h) * scale))),
                 min(side - 1, max(0, round(side / 2 + (v - mid_v) * scale))))
            if not points or points[-1] != p:
                points.append(p)
        placed.append(points)
    return placed


def uji_text(drawings):
    """A UJI Pen Characters file of [(label, strokes)]."""
    lines = ['.HIERARCHY CHARACTER']
    for label, strokes in drawings:
        lines += ['', f'.SEGMENT CHARACTER 0 ? "{label}"']
        for s in strokes:
            lines.append('.PEN_DOWN')
            lines += [f' {h} {v}' for h, v in s]
            lines.append('.PEN_UP')
    return '\n'.join(lines) + '\n'


def first_difference(got, want):
    """Where two lists of drawings first differ, for the log."""
    for k, ((gl, gs), (wl, ws)) in enumerate(zip(got, want)):
        if (gl, gs) != (wl, ws):
            for j, (a, b) in enumerate(zip(gs, ws)):
                if a != b:
                    n = next((i for i, (p, q) in enumerate(zip(a, b)) if p != q), min(len(a), len(b)))
                    return (f'; drawing {k} ({wl}) stroke {j} of {len(ws)}: point {n}, '
                            f'{a[n:n + 3]} against {b[n:n + 3]} ({len(a)} and {len(b)} points)')
            return f'; drawing {k} ({wl}): {len(gs)} strokes against {len(ws)}'
    return f'; {len(got)} drawings against {len(want)}' if len(got) != len(want) else ''


def pad_uji(path):
    """The drawings of a trajectory file written by the pad: [(label, strokes)]."""
    return [(label, [[(int(float(h)), int(float(v))) for h, v in s] for s in strokes])
            for label, _, strokes in read_fixture(path)]


# ---- The pad ---------------------------------------------------------------------------------

class Pad:
    def __init__(self, name, extra, folder, program=None, cwd=None, others=()):
        self.name = name
        self.out_path = os.path.join(xw.work, name + '.out')
        self.err_path = os.path.join(xw.work, name + '.err')
        command = [args.pad, '--samples', args.samples] if program is None else [program]
        if folder is not None:
            command += ['--folder', folder]
        self.process = xw.start(command + ['--seed', '1', *extra], cwd=cwd or xw.work,
                                stdout=open(self.out_path, 'wb'), stderr=open(self.err_path, 'wb'))
        ready = wait_for(lambda: re.search(r'ready area (\d+) (\d+) (\d+) image (\d+) (\d+)',
                                           self.output()), 20)
        require(ready is not None, f'{name}: the pad starts')
        self.area = (int(ready.group(1)), int(ready.group(2)), int(ready.group(3)))
        self.image_at = (int(ready.group(4)), int(ready.group(5)))
        windows = wait_for(lambda: [w for w in xw.find_window('Glyphon Pad') if w not in others], 20)
        require(len(windows) == 1, f'{name}: one window titled "Glyphon Pad"')
        self.window = windows[0]
        xw.activate(self.window)
        wait_for(lambda: xw.idle(self.process), 10)

    def output(self):
        with open(self.out_path, 'rb') as f:
            return f.read().decode(errors='replace')

    def errors(self):
        with open(self.err_path, 'rb') as f:
            return f.read().decode(errors='replace')

    def client(self):
        return xw.window_info(self.window)

    def write(self, strokes):
        """Writes the strokes (area pixels) with the pointer: press, move, release. Each move
        waits until the server has moved the pointer (--sync): a burst of moves that the server
        has not taken yet becomes one move, as from a pointer that jumped."""
        c = self.client()
        left, top = c['x'] + self.area[0], c['y'] + self.area[1]
        command = ['xdotool']
        for s in strokes:
            command += ['mousemove', '--sync', str(left + s[0][0]), str(top + s[0][1]),
                        'mousedown', '1']
            for h, v in s[1:]:
                command += ['mousemove', '--sync', str(left + h), str(top + v)]
            command += ['mouseup', '1']
        run(command, timeout=60)

    def lines(self, word):
        return [line.split() for line in self.output().splitlines() if line.startswith(word + ' ')]

    def wait_lines(self, word, count, seconds=20):
        return wait_for(lambda: len(self.lines(word)) >= count, seconds)

    def key(self, *keys):
        xw.activate(self.window)
        xw.key(*keys)

    def read(self, strokes, by_pause=False):
        """Writes one character, ends it with Enter (or the pause), returns its 'read' line."""
        before = len(self.lines('read'))
        if strokes:
            self.write(strokes)
        if not by_pause:
            self.key('Return')
        require(self.wait_lines('read', before + 1), f'{self.name}: the character is read')
        return self.lines('read')[before]

    def image(self):
        """The image the pad shows, as rows of 0/1, from a screenshot."""
        wait_for(lambda: xw.idle(self.process), 10)
        shot = xw.screenshot(self.name)
        c = self.client()
        x0, y0 = c['x'] + self.image_at[0], c['y'] + self.image_at[1]
        return [[1 if shot.pixel(x0 + col, y0 + row) == (0, 0, 0) else 0 for col in range(120)]
                for row in range(120)]

    def settings(self):
        """The pause and the sample choice the pad started with (its ready line)."""
        m = re.search(r'ready area .* pause (\S+) samples (\S+) folder', self.output())
        return (float(m.group(1)), m.group(2)) if m else (None, None)

    def area_ink(self):
        """(black, grey) pixels on the writing area, from a screenshot."""
        wait_for(lambda: xw.idle(self.process), 10)
        shot = xw.screenshot(self.name + '-area')
        c = self.client()
        left, top, side = c['x'] + self.area[0], c['y'] + self.area[1], self.area[2]
        black = grey = 0
        for v in range(top + 3, top + side - 3):
            for h in range(left + 3, left + side - 3):
                p = shot.pixel(h, v)
                black += p == (0, 0, 0)
                grey += p == (150, 150, 150)
        return black, grey

    def close(self, what):
        self.key('ctrl+q')
        try:
            status = self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f'{what}: the pad ends with status 0 (got {status})')


def stream_image(strokes, name):
    """glyphon-stream's image of a trajectory, as rows of 0/1."""
    uji = os.path.join(xw.work, name + '.uji')
    with open(uji, 'w') as f:
        f.write(uji_text([('L', strokes)]))
    stream = os.path.join(xw.work, name + '.1')
    run([args.stream, '--uji', uji, '-o', stream, '--labels', stream + '.labels'])
    data = open(stream, 'rb').read()
    return [[(data[row * 15 + col // 8] >> (7 - col % 8)) & 1 for col in range(120)]
            for row in range(120)]


def top_three(line):
    """'read A 12 B 13 C 14 ...' -> 'ABC'."""
    return line[1] + line[3] + line[5]


def folded(labels):
    """The UJI classes of the labels: a letter whatever its case; 0, O and o one class. With
    one sample per character an o and an O differ only in the drawing's details."""
    return ''.join('O' if c in '0oO' else c.upper() for c in labels)


# ---- The checks ------------------------------------------------------------------------------

def check_image(pad, strokes, label):
    got, want = pad.image(), stream_image(strokes, 'stream-' + label)
    differ = sum(g != w for gr, wr in zip(got, want) for g, w in zip(gr, wr))
    ink = sum(map(sum, want))
    check(differ == 0 and ink > 0, f'{label}: the image read is glyphon-stream\'s image of '
          f'the same trajectory ({differ} of 14400 pixels differ, {ink} ink)')


def check_reading(fixture, folder):
    shipped = {label: on_pad(s, 400) for label, use, s in fixture if use == 'shipped'}
    # A pause after pen up ends a character (each drawing here is one stroke).
    pad = Pad('pause', ['--pause', '0.4'], folder)
    require(pad.area[2] == 400, 'the writing area is 400 pixels square')
    line = pad.read(shipped['L'], by_pause=True)
    check('L' in top_three(line), f'a written L, ended by a pause after pen up, is among the three '
          f'best with the shipped samples: {" ".join(line[1:7])}')
    check_image(pad, shipped['L'], 'L')
    pad.close('pause')

    # The other checks end every character with Enter, whatever the time between strokes.
    pad = Pad('read', ['--pause', '0'], folder)
    line = pad.read(shipped['O'])
    check('O' in folded(top_three(line)), f'a written O (o, O or 0), ended by Enter, is among the '
          f'three best with the shipped samples: {" ".join(line[1:7])}')
    check_image(pad, shipped['O'], 'O')
    # Ctrl+Z takes the last stroke back, Delete clears: what is left reads as the O alone.
    first = line
    pad.write(shipped['O'])
    pad.write([[(20, 20), (60, 60)]])
    pad.key('ctrl+z')
    again = pad.read([])
    pad.write([[(300, 20), (390, 60)]])
    pad.key('Delete')
    cleared = pad.read(shipped['O'])
    check(again[1:7] == first[1:7] and cleared[1:7] == first[1:7],
          f'after Ctrl+Z and after Delete the O reads as before: {" ".join(again[1:7])}, '
          f'{" ".join(cleared[1:7])}')
    # Undo after a reading takes its result away too: the image read is blank.
    pad.key('ctrl+z')
    check(sum(map(sum, pad.image())) == 0, 'Ctrl+Z after a reading clears the image read')
    # A click is a dot, not a character: refused with one line, never read as "0 1 2".
    before = len(pad.lines('read'))
    pad.write([[(200, 200)]])
    pad.key('Return')
    refused = pad.wait_lines('not', 1)
    check(refused and 'Too little ink' in ' '.join(pad.lines('not')[0]) and
          len(pad.lines('read')) == before,
          f'a single click is refused as too little ink: {pad.lines("not")}')
    pad.key('Delete')
    # The window keeps its size: the window manager offers no maximise.
    actions = xw.prop(pad.window, '_NET_WM_ALLOWED_ACTIONS')
    check('CLOSE' in actions and 'MAXIMIZE' not in actions,
          f'the window offers no maximise: {actions.strip()}')
    # A character takes at most 100 strokes: the 101st dot is not drawn.
    dots = [[(40 + 30 * (k % 11), 40 + 30 * (k // 11))] for k in range(101)]
    line = pad.read(dots)
    check(line[12] == '100', f'of 101 dots, 100 are strokes of the character: {" ".join(line)}')
    if args.keep:
        xw.screenshot('pad')
    pad.key('alt+slash')
    boxes = wait_for(lambda: xw.find_window('About'), 10)
    check(len(boxes) == 1, 'Alt+/ opens the About box')
    if boxes:
        xw.activate(boxes[0])
        xw.key('Return')
        check(wait_for(lambda: not xw.find_window('About'), 10), 'Enter closes it')
    # The pause from the Pause menu (Alt+P, 2: two seconds) is kept for the next start.
    pad.key('alt+p')
    time.sleep(0.3)
    xw.key('2')
    wait_for(lambda: 'pause 2' in open(os.path.join(folder, 'settings.txt')).read()
             if os.path.exists(os.path.join(folder, 'settings.txt')) else False, 5)
    pad.close('reading')
    again = Pad('read-again', [], folder)
    check(again.settings() == (2.0, 'shipped'), f'started again without --pause, the pad pauses '
          f'as the menu set it: {again.settings()}')
    again.close('read-again')
    return pad


def check_teaching(fixture, folder):
    teach = [(label, s) for label, use, s in fixture if use == 'teach']
    require([label for label, _ in teach] == list(CHARS), 'the fixture teaches all 62 in order')
    pad = Pad('teach-1', ['--teach', 'all', '--pause', '0'], folder)
    side = pad.area[2]
    drawn = [(label, on_pad(s, side)) for label, s in teach]
    for k in range(KILLED_AFTER):
        pad.write(drawn[k][1])
        pad.key('Return')
        require(pad.wait_lines('kept', k + 1), f'{drawn[k][0]} is kept')
    pad.process.kill()
    pad.process.wait(timeout=10)
    strokes = os.path.join(folder, 'strokes.uji')
    kept = pad_uji(strokes)
    check(kept == drawn[:KILLED_AFTER], f'killed after {KILLED_AFTER} characters, the trajectory '
          f'file holds exactly those {len(kept)} drawings as written'
          + first_difference(kept, drawn[:KILLED_AFTER]))
    first = os.path.join(xw.work, 'first-five.1')
    run([args.stream, '--uji', strokes, '-o', first, '--labels', first + '.labels'])
    check(open(first + '.labels').read().split() == list(CHARS[:KILLED_AFTER]),
          'glyphon-stream reads the trajectory file of the unfinished round')

    pad = Pad('teach-2', ['--teach', 'all', '--pause', '0'], folder)
    # Started again at the sixth character: PageDown skips it and the seventh is kept; PageUp
    # twice goes back to the sixth; after it the seventh shows as kept and Enter passes it.
    a, b = KILLED_AFTER, KILLED_AFTER + 1
    pad.key('Page_Down')
    pad.write(drawn[b][1])
    pad.key('Return')
    require(pad.wait_lines('kept', 1), f'{drawn[b][0]} is kept')
    pad.key('Page_Up')
    black, grey = pad.area_ink()
    check(grey > 100 and black == 0, f'PageUp shows the kept {drawn[b][0]} in grey ({grey} grey, '
          f'{black} black pixels)')
    pad.key('Page_Up')
    pad.write(drawn[a][1])
    pad.key('Return')
    require(pad.wait_lines('kept', 2), f'{drawn[a][0]} is kept')
    pad.key('Return')
    for k in range(b + 1, len(drawn)):
        pad.write(drawn[k][1])
        pad.key('Return')
        require(pad.wait_lines('kept', k - a + 1), f'{drawn[k][0]} is kept')
    kept_labels = ''.join(line[1] for line in pad.lines('kept'))
    check(kept_labels == CHARS[b] + CHARS[a] + CHARS[b + 1:],
          f'started again, the round goes on at {CHARS[a]}; PageDown, PageUp and Enter on a '
          f'kept drawing move through the set: {kept_labels}')
    require(pad.wait_lines('round', 1), 'the round ends with the sample file written')
    kept = pad_uji(strokes)
    check(kept == drawn, 'the trajectory file holds the 62 drawings as written'
          + first_difference(kept, drawn))

    # The same strokes through the data tools: glyphon-stream draws them, glyphon-batch counts
    # their input points, glyphon-samples resamples them with those counts.
    mine = os.path.join(xw.work, 'mine.uji')
    with open(mine, 'w') as f:
        f.write(uji_text(drawn))
    images = os.path.join(xw.work, 'mine.1')
    run([args.stream, '--uji', mine, '-o', images, '--labels', images + '.labels'])
    batch = run([args.batch, '--samples', args.samples, '--images', images, '--seed', '1'],
                timeout=120)
    counts = [int(m.group(1)) for m in re.finditer(r'points (\d+)', batch.stdout)]
    require(len(counts) == 62, f'glyphon-batch counts the points of the 62 drawings')
    with open(os.path.join(xw.work, 'medians.txt'), 'w') as f:
        f.write(''.join(f'{c} {n}\n' for c, n in zip(CHARS, counts)))
    # The test file names each drawing as the 0th of its character (one drawing each).
    with open(os.path.join(xw.work, 'choices'), 'w') as f:
        f.write(''.join(f'{c} uji:0:0\n' for c in CHARS))
    reference = os.path.join(xw.work, 'reference.pos')
    run([args.samples_tool, '--choices', os.path.join(xw.work, 'choices'), '--uji', mine,
         '--medians', os.path.join(xw.work, 'medians.txt'), '-o', reference])
    written = os.path.join(folder, 'samples.pos')
    same = os.path.exists(written) and open(written, 'rb').read() == open(reference, 'rb').read()
    check(same, 'the sample file of the round is what glyphon-samples makes from the same strokes')
    check_batch = run([args.batch, '--samples', written, '--images', images, '--seed', '1'],
                      timeout=120, check_status=False)
    tops = re.findall(r'top (\S) (\S) (\S)', check_batch.stdout)
    check(check_batch.returncode == 0 and len(tops) == 62,
          f'glyphon-batch reads the sample file and reads the 62 drawings with it '
          f'({sum(t[0] == c for t, c in zip(tops, CHARS))} first)')

    # Teaching adds: after the round the pad reads with the writer's drawings and the shipped
    # samples together, and says so.
    label, _, s = next(d for d in fixture if d[1] == 'mine')
    told = len(pad.lines('with'))
    pad.read(on_pad(s, side))
    pad.wait_lines('with', told + 1)
    said = ' '.join(pad.lines('with')[-1][1:]) if pad.lines('with') else ''
    per_round = blocks_per_round()
    check(said.startswith('yours and ') and f'1 + {per_round} blocks' in said,
          f'after the round the pad reads with yours and the shipped samples, the round in '
          f'{per_round} blocks (its variants): {said!r}')
    # Yours alone is a choice of the Samples menu.
    pad.key('ctrl+2')
    for label, use, s in fixture:
        if use == 'mine':
            told = len(pad.lines('with'))
            line = pad.read(on_pad(s, side))
            pad.wait_lines('with', told + 1)
            check(label in top_three(line) and
                  ' '.join(pad.lines('with')[-1][1:]).startswith('your samples alone'),
                  f'a second {label} of the same writer is among the three best with the own '
                  f'samples alone: {" ".join(line[1:7])}')
    # Mixed: the shipped block first, then the writer's.
    pad.key('ctrl+3')
    for label, use, s in fixture:
        if use == 'mine':
            line = pad.read(on_pad(s, side))
            check(label in top_three(line) and 0 <= int(line[8]) <= per_round,
                  f'with the own and the shipped samples ({1 + per_round} blocks) the second {label} is among '
                  f'the three best: {" ".join(line[1:9])}, in {line[-1]} ms')
    pad.close('teaching')
    again = Pad('teach-3', ['--pause', '0'], folder)
    check(again.settings()[1] == 'mine-and-shipped', f'started again, the pad reads with the '
          f'samples chosen last: {again.settings()}')
    again.close('teach-3')


def sample_records(path):
    """The records of a sample file: lists of (row, column)."""
    data = open(path, 'rb').read()
    words = struct.unpack(f'<{len(data) // 4}i', data)
    records, at = [], 0
    while at < len(words):
        count = words[at]
        records.append([(words[at + 1 + 2 * k], words[at + 2 + 2 * k]) for k in range(count)])
        at += 1 + 2 * count
    return records


def check_rounds(fixture, folder):
    """Two rounds of a set: two blocks, the counts from the median of both drawings."""
    teach = ['--teach', 'LO', '--rounds', '2', '--pause', '0']
    pad = Pad('rounds-1', teach, folder)
    side = pad.area[2]
    drawn = {}
    for use in ('teach', 'mine'):
        for label in 'LO':
            strokes = on_pad(next(s for l, u, s in fixture if l == label and u == use), side)
            drawn.setdefault(label, []).append(strokes)
            before = len(pad.lines('kept'))
            pad.write(strokes)
            pad.key('Return')
            require(pad.wait_lines('kept', before + 1), f'{label} is kept')
            if pad.name == 'rounds-1':
                # Closed with the window manager's Alt+F4 after the first character of the
                # round, and started again: it goes on at the second.
                xw.activate(pad.window)
                xw.key('alt+F4')
                try:
                    status = pad.process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    status = None
                check(status == 0, f'Alt+F4 in the middle of a round closes the pad (status '
                      f'{status})')
                kept = pad_uji(os.path.join(folder, 'strokes.uji'))
                check(kept == [('L', strokes)], 'closed in the middle of a round, the trajectory '
                      'file keeps the finished character')
                check(len(pad.lines('stopped')) == 1 and
                      len(sample_records(os.path.join(folder, 'samples.pos'))) == 62,
                      'and closing stops the round: the L drawn so far is made a block of '
                      f'samples ({pad.lines("stopped")})')
                pad = Pad('rounds-2', teach, folder)
    check(pad.wait_lines('round', 2) and pad.lines('round')[1][-2] == '2' and
          pad.lines('kept')[0][1:4] == ['O', 'round', '1'],
          f'two rounds of LO write a sample file of two blocks: {pad.lines("round")}')
    pad.close('rounds')
    mine = os.path.join(xw.work, 'rounds.uji')
    with open(mine, 'w') as f:
        f.write(uji_text([(label, drawn[label][k]) for k in range(2) for label in 'LO']))
    images = os.path.join(xw.work, 'rounds.1')
    run([args.stream, '--uji', mine, '-o', images, '--labels', images + '.labels'])
    batch = run([args.batch, '--samples', args.samples, '--images', images, '--seed', '1'])
    counts = [int(n) for n in re.findall(r'points (\d+)', batch.stdout)]   # L O L O
    with open(os.path.join(xw.work, 'rounds-medians'), 'w') as f:
        f.write(f'L {(counts[0] + counts[2]) / 2}\nO {(counts[1] + counts[3]) / 2}\n')
    with open(os.path.join(xw.work, 'rounds-choices'), 'w') as f:
        f.write('L uji:0:0\nO uji:0:0\nL uji:0:1\nO uji:0:1\n')
    reference = os.path.join(xw.work, 'rounds.pos')
    run([args.samples_tool, '--choices', os.path.join(xw.work, 'rounds-choices'), '--uji', mine,
         '--medians', os.path.join(xw.work, 'rounds-medians'), '--any-order', '-o', reference])
    want = sample_records(reference)
    got = sample_records(os.path.join(folder, 'samples.pos'))
    shipped = sample_records(args.samples)
    L, O = CHARS.index('L'), CHARS.index('O')
    check(len(got) == 124 and [got[L], got[O], got[62 + L], got[62 + O]] == want,
          'each round is a block; L and O are what glyphon-samples makes with the median of '
          'both drawings as the count')
    check(len(got) == 124 and all(got[62 * b + c] == shipped[c] for b in (0, 1)
                                  for c in range(62) if c not in (L, O)),
          'the characters not taught keep the shipped samples in both blocks')


def check_teach_pause(fixture, folder):
    """In Teach a pause after pen up keeps nothing; Enter does."""
    pad = Pad('teach-pause', ['--teach', 'LO', '--pause', '0.3'], folder)
    L = on_pad(next(s for l, u, s in fixture if l == 'L' and u == 'teach'), pad.area[2])
    pad.write(L)
    time.sleep(1.2)
    check(not pad.lines('kept'), 'in Teach a pause of 0.3 s after pen up keeps nothing')
    pad.key('Return')
    check(pad.wait_lines('kept', 1), 'Enter keeps the L')
    pad.close('teach-pause')


def message_lines(process, err_path, boxes_wanted, pad_window=None):
    """Closes boxes_wanted message boxes one by one (Enter); returns the standard error lines and
    how far the first box's centre is from the pad window's centre, when that window is given."""
    seen, off = 0, None
    for _ in range(boxes_wanted):
        boxes = wait_for(lambda: xw.find_window('Glyphon Pad: message'), 10)
        if not boxes:
            break
        if seen == 0 and pad_window is not None:
            wait_for(lambda: xw.idle(process), 5)
            box, pad = xw.window_info(boxes[0]), xw.window_info(pad_window)
            off = max(abs(box['x'] + box['width'] // 2 - pad['x'] - pad['width'] // 2),
                      abs(box['y'] + box['height'] // 2 - pad['y'] - pad['height'] // 2))
        seen += 1
        xw.activate(boxes[0])
        xw.key('Return')
        wait_for(lambda: boxes[0] not in xw.find_window('Glyphon Pad: message'), 5)
    return seen, open(err_path).read().splitlines(), off


def check_two_pads(fixture, folder):
    """A second pad on the folder says so once, reads, and writes nothing there."""
    first = Pad('first', ['--teach', 'LO', '--pause', '0'], folder)
    side = first.area[2]
    L, O = (on_pad(next(s for l, u, s in fixture if l == c and u == 'teach'), side) for c in 'LO')
    first.write(L)
    first.key('Return')
    require(first.wait_lines('kept', 1), 'the first pad keeps an L')
    err = os.path.join(xw.work, 'second.err')
    second = xw.start([args.pad, '--samples', args.samples, '--folder', folder, '--pause', '0'],
                      cwd=xw.work, stdout=subprocess.DEVNULL, stderr=open(err, 'wb'))
    windows = wait_for(lambda: [w for w in xw.find_window('Glyphon Pad') if w != first.window], 20)
    require(len(windows) == 1, 'the second pad shows its window')
    seen, lines, off = message_lines(second, err, 1, windows[0])
    check(seen == 1 and len(lines) == 1 and
          f'another glyphon-pad (process {first.process.pid}) is using {folder}' in lines[0],
          f'a second pad on the folder says so in one line and one message: {lines}')
    check(off is not None and off <= 30, f'the message shows over the middle of the pad '
          f'(its centre {off} pixels off)')
    xw.activate(windows[0])
    xw.key('ctrl+t')
    seen, lines, _ = message_lines(second, err, 1)
    check(seen == 1 and len(lines) == 2 and 'Teaching is off' in lines[1],
          f'and it does not teach: {lines[1:]}')
    xw.activate(first.window)
    first.write(O)
    first.key('Return')
    check(first.wait_lines('round', 1) and pad_uji(os.path.join(folder, 'strokes.uji')) ==
          [('L', L), ('O', O)], 'the first pad goes on and its round is whole on disk')
    xw.activate(windows[0])
    xw.key('ctrl+q')
    try:
        status = second.wait(timeout=15)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f'the second pad closes with status 0 (got {status})')
    first.close('first')


def check_full_disk(fixture):
    """A full disk under the folder: the pad says so, and the old files stay whole."""
    folder = os.path.join(xw.work, 'disk')
    os.makedirs(folder)
    mounted = os.geteuid() == 0 and subprocess.run(
        ['mount', '-t', 'tmpfs', '-o', 'size=256k', 'glyphon-pad-test', folder],
        capture_output=True).returncode == 0
    if not mounted:
        log('skipped: a full disk needs root to mount a small tmpfs')
        return
    try:
        pad = Pad('disk', ['--teach', 'LO', '--pause', '0'], folder)
        side = pad.area[2]
        L, O = (on_pad(next(s for l, u, s in fixture if l == c and u == 'teach'), side)
                for c in 'LO')
        pad.write(L)
        pad.key('Return')
        require(pad.wait_lines('kept', 1), 'on the small disk, an L is kept')
        strokes = os.path.join(folder, 'strokes.uji')
        before = open(strokes, 'rb').read()
        with open(os.path.join(folder, 'filler'), 'wb', buffering=0) as f:
            try:
                while True:
                    f.write(b'x' * 4096)
            except OSError:
                pass
            try:
                while True:
                    f.write(b'x')
            except OSError:
                pass
        pad.write(O)
        pad.key('Return')
        seen, lines, _ = message_lines(pad.process, pad.err_path, 1)
        check(seen == 1 and len(lines) == 1 and 'No space left on device' in lines[0],
              f'the disk full, the pad says so: {lines}')
        check(open(strokes, 'rb').read() == before and len(pad.lines('kept')) == 1 and
              sorted(os.listdir(folder)) == ['filler', 'lock', 'strokes.uji'],
              f'the trajectory file stays whole and nothing else is left: {sorted(os.listdir(folder))}')
        os.remove(os.path.join(folder, 'filler'))
        pad.key('Return')
        check(pad.wait_lines('round', 1), 'with room again, Enter keeps the O and ends the round')
        pad.close('disk')
    finally:
        subprocess.run(['umount', '-l', folder], capture_output=True)


def open_sample_file(pad, name):
    """Ctrl+O, the name of a file beside the current sample file typed into the chooser, which
    starts in that folder, and Enter."""
    pad.key('ctrl+o')
    choosers = wait_for(lambda: xw.find_window('Open sample file'), 10)
    require(len(choosers) == 1, 'Ctrl+O opens the file chooser')
    xw.activate(choosers[0])
    run(['xdotool', 'type', '--delay', '5', name])
    xw.key('Return')
    wait_for(lambda: not xw.find_window('Open sample file'), 10)


def check_open(fixture):
    """A foreign file opened from the menu gets one message; a sample file of two blocks is read
    with both."""
    files = os.path.join(xw.work, 'open-files')
    os.makedirs(files)
    shipped = os.path.join(files, 'shipped.pos')
    shutil.copy(args.samples, shipped)
    with open(os.path.join(files, 'alien.pos'), 'w') as f:
        f.write('a text file, not samples\n')
    with open(os.path.join(files, 'two-blocks.pos'), 'wb') as f:
        f.write(open(args.samples, 'rb').read() * 2)
    saved, args.samples = args.samples, shipped
    pad = Pad('open', ['--pause', '0'], os.path.join(xw.work, 'open'))
    args.samples = saved
    open_sample_file(pad, 'alien.pos')
    boxes = wait_for(lambda: xw.find_window('Glyphon Pad: message'), 10)
    check(len(boxes) == 1 and 'alien.pos is not a sample file' in pad.errors() and
          len(pad.errors().splitlines()) == 1,
          f'opening a foreign file gives one message: {pad.errors().strip()!r}')
    if boxes:
        xw.activate(boxes[0])
        xw.key('Return')
        wait_for(lambda: not xw.find_window('Glyphon Pad: message'), 10)
    open_sample_file(pad, 'two-blocks.pos')
    O = next(s for l, u, s in fixture if l == 'O' and u == 'shipped')
    line = pad.read(on_pad(O, pad.area[2]))
    check(len(pad.errors().splitlines()) == 1 and line[8] in ('0', '1'),
          f'a sample file of two blocks opened from the menu is read with: {" ".join(line[1:9])}')
    # A file whose blocks end at a record cut short: its whole blocks read, and it says so.
    whole = open(args.samples, 'rb').read()
    with open(os.path.join(files, 'cut.pos'), 'wb') as f:
        f.write(whole * 2 + whole[:100])
    open_sample_file(pad, 'cut.pos')
    said = wait_for(lambda: pad.lines('samples'), 10)
    check(said and 'cut.pos' in ' '.join(said[-1]) and '2 whole blocks' in ' '.join(said[-1]),
          f'a sample file cut short says where its blocks end: {said}')
    # Ctrl+O while a reading runs: the reading keeps the samples and the decision it was given
    # (under ThreadSanitizer: no report on the reading thread), and reads to its end.
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    many = os.path.join(source, '..', 'data', 'numeng-all.pos')
    for name in ('many', 'more'):
        shutil.copy(many, os.path.join(files, name + '.pos'))
        shutil.copy(many[:-4] + '.params', os.path.join(files, name + '.params'))
    open_sample_file(pad, 'many.pos')
    before = len(pad.lines('read'))
    pad.write(on_pad(O, pad.area[2]))
    pad.key('Return')
    open_sample_file(pad, 'more.pos')
    check(pad.wait_lines('read', before + 1, 120) and 'ThreadSanitizer' not in pad.errors(),
          f'Ctrl+O while a reading runs: the reading ends, with no race: '
          f'{pad.errors()[-300:]!r}')
    # With the vote of the parameters, what is shown is the vote's: the three in the order of
    # their votes (the case rule may put a character of the ink's size first).
    votes = pad.wait_lines('votes', 1, 20) and pad.lines('votes')[-1]
    shown = votes and [int(votes[k]) for k in (2, 4, 6)]
    check(bool(votes) and votes[8] == '16' and shown[1] >= shown[2] and
          (shown[0] >= shown[1] or votes[-1] == 'resized'),
          f'with a vote of 16 the pad shows the votes, in their order: {votes}')
    pad.close('open')


def check_bad_files(fixture_path):
    folder = os.path.join(xw.work, 'bad')
    os.makedirs(folder)
    garbage = b'\x89PNG\r\n\x1a\n not a trajectory file\n.PEN_DOWN\n'
    with open(os.path.join(folder, 'strokes.uji'), 'wb') as f:
        f.write(garbage)
    saved = args.samples
    args.samples = fixture_path      # a text file where a sample file belongs
    process = xw.start([args.pad, '--samples', args.samples, '--folder', folder, '--teach', 'all'],
                       cwd=xw.work, stdout=subprocess.DEVNULL,
                       stderr=open(os.path.join(xw.work, 'bad.err'), 'wb'))
    args.samples = saved
    seen = 0
    for _ in range(3):
        boxes = wait_for(lambda: xw.find_window('Glyphon Pad: message'), 10)
        if not boxes:
            break
        seen += 1
        xw.activate(boxes[0])
        xw.key('Return')
        wait_for(lambda: boxes[0] not in xw.find_window('Glyphon Pad: message'), 5)
    lines = open(os.path.join(xw.work, 'bad.err')).read().splitlines()
    check(process.poll() is None, 'with a foreign sample file and a bad trajectory file the pad '
          'goes on')
    check(seen == 3 and len(lines) == 3 and 'not a sample file' in lines[0] and
          'strokes.uji' in lines[1] and 'not written over' in lines[2],
          f'one message for each bad file and one for teaching refused: {lines}')
    check(open(os.path.join(folder, 'strokes.uji'), 'rb').read() == garbage,
          'the unreadable trajectory file is left as it was')
    windows = xw.find_window('Glyphon Pad')
    if windows:
        xw.activate(windows[0])
        xw.key('ctrl+q')
    try:
        status = process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f'then it closes with status 0 (got {status})')

    # A trajectory file that is a link to a file moved away: not "no drawings yet".
    folder = os.path.join(xw.work, 'dangling')
    os.makedirs(folder)
    link = os.path.join(folder, 'strokes.uji')
    os.symlink(os.path.join(folder, 'moved-away.uji'), link)
    err = os.path.join(xw.work, 'dangling.err')
    process = xw.start([args.pad, '--samples', args.samples, '--folder', folder, '--teach', 'all'],
                       cwd=xw.work, stdout=subprocess.DEVNULL, stderr=open(err, 'wb'))
    seen, lines, _ = message_lines(process, err, 2)
    check(seen == 2 and len(lines) == 2 and 'symbolic link' in lines[0] and
          'not written over' in lines[1], f'a dangling link as the trajectory file: one message, '
          f'and teaching refused: {lines}')
    check(os.path.islink(link) and not os.path.exists(os.path.join(folder, 'moved-away.uji')) and
          sorted(os.listdir(folder)) == ['lock', 'strokes.uji'],
          f'the link is left as it was and nothing is written: {sorted(os.listdir(folder))}')
    windows = xw.find_window('Glyphon Pad')
    if windows:
        xw.activate(windows[0])
        xw.key('ctrl+q')
    try:
        status = process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f'then it closes with status 0 (got {status})')


def check_installed(fixture):
    """The installed pad, started as its desktop entry starts it, finds the shipped samples and
    keeps the writer's files in $XDG_DATA_HOME/glyphon-pad."""
    prefix = os.path.join(xw.work, 'installed')
    run(['cmake', '--install', args.build, '--prefix', prefix], timeout=120)
    desktop = os.path.join(prefix, 'share', 'applications', 'glyphon-pad.desktop')
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    require(entry.read(desktop) == [desktop], 'share/applications/glyphon-pad.desktop is installed')
    fields = entry['Desktop Entry']
    check(fields.get('Type') == 'Application' and fields.get('Name') == 'Glyphon Pad' and
          fields.get('Exec') == os.path.join(prefix, 'bin', 'glyphon-pad') and
          fields.get('Path') == os.path.join(prefix, 'share', 'glyphon'),
          f'the desktop entry starts the installed pad in share/glyphon: {dict(fields)}')
    pad = Pad('installed', ['--teach', '0'], None, program=fields.get('Exec'),
              cwd=fields.get('Path'))
    check(pad.errors() == '', f'the installed pad finds the shipped samples: {pad.errors()!r}')
    label, _, strokes = next(d for d in fixture if d[1] == 'teach' and d[0] == '0')
    pad.write(on_pad(strokes, pad.area[2]))
    pad.key('Return')
    env = xw.x_env()
    data = env.get('XDG_DATA_HOME') or os.path.join(env['HOME'], '.local', 'share')
    kept = os.path.join(data, 'glyphon-pad', 'strokes.uji')
    check(pad.wait_lines('round', 1) and os.path.isfile(kept),
          'a round of the installed pad is kept in $XDG_DATA_HOME/glyphon-pad')
    pad.close('installed')


def main():
    global args
    parser = argparse.ArgumentParser()
    for name in ('pad', 'stream', 'batch', 'samples-tool', 'helper', 'samples', 'fixture',
                 'build'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('--keep', help='folder to keep the screenshots in')
    args = parser.parse_args()
    if shutil.which('Xvfb') is None:
        log('skipped: no Xvfb')
        return SKIPPED
    xw.begin('glyphon-pad-test-')
    try:
        # Before the X server starts there is no display: one line, status 1.
        alone = run([args.pad, '--folder', os.path.join(xw.work, 'alone')], check_status=False)
        check(alone.returncode == 1 and len(alone.stderr.splitlines()) == 1 and
              'display' in alone.stderr, f'without a display one line and status 1: '
              f'{alone.returncode} {alone.stderr.strip()!r}')
        xw.start_x_server(args.helper)
        fixture = read_fixture(args.fixture)
        checks = {
            'reading': lambda: check_reading(fixture, os.path.join(xw.work, 'reader')),
            'teaching': lambda: check_teaching(fixture, os.path.join(xw.work, 'writer')),
            'rounds': lambda: check_rounds(fixture, os.path.join(xw.work, 'rounds')),
            'teach-pause': lambda: check_teach_pause(fixture, os.path.join(xw.work, 'teach-pause')),
            'two-pads': lambda: check_two_pads(fixture, os.path.join(xw.work, 'two')),
            'full-disk': lambda: check_full_disk(fixture),
            'bad-files': lambda: check_bad_files(args.fixture),
            'open': lambda: check_open(fixture),
            'installed': lambda: check_installed(fixture),
        }
        # GLYPHON_PAD_CHECKS=open,reading: only those (the ThreadSanitizer build runs the one
        # that reads on the pad's thread while the samples change).
        wanted = [name for name in os.environ.get('GLYPHON_PAD_CHECKS', '').split(',') if name]
        unknown = [name for name in wanted if name not in checks]
        require(not unknown, f'GLYPHON_PAD_CHECKS names no check {unknown}; the checks: {list(checks)}')
        for name, run_check in checks.items():
            if not wanted or name in wanted:
                run_check()
    except xw.Fatal:
        pass
    except subprocess.TimeoutExpired as e:
        check(False, f'bounded wait ran out: {e}')
    finally:
        status = xw.finish(args.keep)
    return status


if __name__ == '__main__':
    sys.exit(main())
