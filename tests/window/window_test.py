#!/usr/bin/env python3
"""End-to-end test of the window program in a real X server.

Starts its own Xvfb (on a display number the server picks itself) and openbox, runs `glyphon`
in a scratch folder holding the fixture files as data/numeng.pos and input/numeng.1, and drives
it like a person would: checks the frame, the title and the fixed size, the keys, the About box,
the commands sent from outside, a "Demo" run compared pixel for pixel with `glyphon-batch --png`
of the same files, the erasing of a covered area, a second "Demo", and the exit status. Every
wait is bounded; only the processes started here are stopped.

Needs Xvfb, openbox, xdotool, ImageMagick (import, convert) and x11-utils (xwininfo, xprop).
"""
import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

BG_COLOR = (0, 103, 153)
SAMPLE_COLOR = (128, 255, 255)
FRAME = (100, 50, 800, 600)           # left, top, width, height of the outer frame
LABEL_ROWS = (60, 140)                # result labels: drawing-area rows 60 .. 139 ...
LABEL_COLUMNS = (0, 530)              # ... under the input strip (columns 0 .. 529)
STRIP_ROWS = (25, 55)                 # input thumbnails: rows 25 .. 54, column k at 10 + 30 k
COVER = (40, 220, 200, 180)           # covered drawing-area rectangle: headings, input view
LONG_STREAM_COPIES = 4                # the fixture stream this many times for a longer run

args = None
work = None
started = []                          # processes started here, stopped at the end
failures = []


began = time.monotonic()


def log(text):
    print(f'{time.monotonic() - began:6.1f}s {text}', flush=True)


def check(condition, what):
    log(('ok   ' if condition else 'FAIL ') + what)
    if not condition:
        failures.append(what)
    return condition


class Fatal(Exception):
    pass


def require(condition, what):
    if not check(condition, what):
        raise Fatal(what)


def run(command, timeout=20, env=None, check_status=True, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                            env=env or x_env(), cwd=cwd)
    if check_status and result.returncode != 0:
        require(False, f'{" ".join(command)} ends with {result.returncode}: '
                       f'{(result.stdout + result.stderr).strip()[:300]}')
    return result


def wait_for(test, seconds, step=0.05):
    """Calls test() until it returns something true or `seconds` pass; returns the last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = test()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


# ---- The X server and the window manager -----------------------------------------------------

display = None


def x_env():
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    if display is not None:
        env['DISPLAY'] = display
    env['HOME'] = work
    env['XDG_CONFIG_HOME'] = os.path.join(work, 'config')
    return env


def start(command, **kwargs):
    process = subprocess.Popen(command, env=x_env(), **kwargs)
    started.append(process)
    return process


def start_x_server():
    global display
    read_end, write_end = os.pipe()
    start(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1024x768x24', '-nolisten',
           'tcp', '-noreset'], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(work, 'xvfb.log'), 'w'))
    os.close(write_end)
    text = b''
    deadline = time.monotonic() + 20
    while not text.endswith(b'\n') and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            text += chunk
    os.close(read_end)
    require(text.strip().isdigit(), 'Xvfb started and named its display')
    display = ':' + text.decode().strip()
    start(['openbox'], stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(work, 'openbox.log'), 'w'))
    # openbox announces itself before it is ready to manage windows; a probe window that it
    # takes over shows that it is.
    managed = wait_for(lambda: helper('probe').returncode == 0, 30)
    require(managed, f'openbox manages {display}')


# ---- Windows ---------------------------------------------------------------------------------

def find_window(name):
    """The ids of the mapped windows titled exactly `name`."""
    result = run(['xdotool', 'search', '--onlyvisible', '--name', f'^{re.escape(name)}$'],
                 check_status=False)
    return [int(w) for w in result.stdout.split()]


def window_info(window):
    text = run(['xwininfo', '-id', str(window)]).stdout
    def field(name):
        return int(re.search(rf'{name}:\s+(-?\d+)', text).group(1))
    return {'x': field('Absolute upper-left X'), 'y': field('Absolute upper-left Y'),
            'width': field('Width'), 'height': field('Height'), 'border': field('Border width'),
            'text': text}


def frame_of(window):
    """The window manager's frame around a client: its top-level ancestor."""
    current = window
    for _ in range(10):
        text = run(['xwininfo', '-tree', '-id', str(current)]).stdout
        root = int(re.search(r'Root window id: (0x[0-9a-f]+)', text).group(1), 16)
        parent = int(re.search(r'Parent window id: (0x[0-9a-f]+)', text).group(1), 16)
        if parent == root:
            return current
        current = parent
    raise Fatal('no top-level frame found')


def outer_frame(window):
    info = window_info(frame_of(window))
    b = info['border']
    return (info['x'] - b, info['y'] - b, info['width'] + 2 * b, info['height'] + 2 * b)


def prop(window, name):
    return run(['xprop', '-id', str(window), name], check_status=False).stdout


# ---- Pictures --------------------------------------------------------------------------------

class Picture:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, h, v):
        i = (v * self.width + h) * 3
        return tuple(self.data[i:i + 3])


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = re.match(rb'P6\s+(\d+)\s+(\d+)\s+(\d+)\s', data)
    width, height, depth = (int(fields.group(k)) for k in (1, 2, 3))
    if depth != 255:
        raise Fatal(f'{path}: not an 8-bit picture')
    return Picture(width, height, data[fields.end():fields.end() + width * height * 3])


shots = 0


def screenshot(name):
    global shots
    shots += 1
    png = os.path.join(work, f'{shots:02d}-{name}.png')
    run(['import', '-window', 'root', png])
    ppm = png[:-4] + '.ppm'
    run(['convert', png, ppm])
    return read_ppm(ppm)


def area_pixel(shot, area, h, v):
    return shot.pixel(area['x'] + h, area['y'] + v)


def compare(shot, area, expected, skip, what):
    """Counts the drawing-area pixels where shot differs from expected(h, v); skip(h, v) leaves
    a pixel out. Reports the first differences."""
    wrong = []
    for v in range(area['height']):
        for h in range(area['width']):
            if skip(h, v):
                continue
            want = expected(h, v)
            got = area_pixel(shot, area, h, v)
            if got != want:
                wrong.append((h, v, got, want))
    detail = ''.join(f'\n       at ({h}, {v}) {got}, expected {want}'
                     for h, v, got, want in wrong[:5])
    return check(not wrong, f'{what} ({len(wrong)} pixels differ){detail}')


def in_rect(h, v, rect):
    left, top, width, height = rect
    return left <= h < left + width and top <= v < top + height


def in_labels(h, v):
    return LABEL_ROWS[0] <= v < LABEL_ROWS[1] and LABEL_COLUMNS[0] <= h < LABEL_COLUMNS[1]


# ---- The program -----------------------------------------------------------------------------

glyphon = None


def output():
    with open(os.path.join(work, 'glyphon.out'), 'rb') as f:
        return f.read().decode(errors='replace')


def idle(process):
    """True when the process sleeps (waiting for events), seen three times 100 ms apart."""
    def sleeping():
        try:
            with open(f'/proc/{process.pid}/stat') as f:
                return f.read().rsplit(')', 1)[1].split()[0] == 'S'
        except OSError:
            return False
    return sleeping() and (time.sleep(0.1) or sleeping()) and (time.sleep(0.1) or sleeping())


def wait_idle(process, what):
    require(wait_for(lambda: idle(process), 30), f'{what}: glyphon is idle again')


def start_glyphon():
    out = open(os.path.join(work, 'glyphon.out'), 'wb')
    err = open(os.path.join(work, 'glyphon.err'), 'wb')
    process = start([args.glyphon], cwd=work, stdout=out, stderr=err)
    windows = wait_for(lambda: find_window('Glyphon'), 20)
    require(len(windows) == 1, 'one window titled "Glyphon" appears')
    return process, windows[0]


def wait_exit(process, what, seconds=15):
    try:
        status = process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f'{what}: glyphon ends with status 0 (got {status})')


def key(*keys):
    run(['xdotool', 'key', '--clearmodifiers', *keys])


def activate(window):
    run(['xdotool', 'windowactivate', '--sync', str(window)], check_status=False, timeout=10)
    wait_for(lambda: run(['xdotool', 'getactivewindow'], check_status=False).stdout.strip()
             == str(window), 5)


def helper(*words):
    return run([args.helper, *[str(w) for w in words]], check_status=False, timeout=20)


def about_opens(how, action):
    action()
    boxes = wait_for(lambda: find_window('About'), 10)
    check(len(boxes) == 1, f'About opens with {how}')
    return boxes[0] if boxes else None


def about_closes(box, how, action):
    if box is None:
        return
    action(box)
    closed = wait_for(lambda: not find_window('About'), 10)
    check(closed, f'About closes with {how}')


# ---- The checks ------------------------------------------------------------------------------

def check_no_display():
    env = x_env()
    env.pop('DISPLAY', None)
    result = subprocess.run([args.glyphon], capture_output=True, text=True, timeout=20, env=env,
                            cwd=work)
    lines = result.stderr.splitlines()
    check(result.returncode == 1, f'without a display the status is 1 (got {result.returncode})')
    check(len(lines) == 1 and 'display' in lines[0].lower(),
          f'without a display one line on standard error: {result.stderr.strip()!r}')
    check(result.stdout == '', 'without a display nothing on standard output')


def check_frame(window):
    def fitted():
        return outer_frame(window) == FRAME and window_info(window)
    client = wait_for(fitted, 10)
    frame = outer_frame(window)
    check(frame == FRAME, f'outer frame {frame[2]} x {frame[3]} at ({frame[0]}, {frame[1]}), '
          f'wanted {FRAME[2]} x {FRAME[3]} at ({FRAME[0]}, {FRAME[1]})')
    client = window_info(window)
    log(f'     client area {client["width"]} x {client["height"]} at ({client["x"]}, '
        f'{client["y"]}); _NET_FRAME_EXTENTS '
        f'{prop(window, "_NET_FRAME_EXTENTS").split("=")[-1].strip()}')
    extents = re.search(r'= (\d+), (\d+), (\d+), (\d+)', prop(window, '_NET_FRAME_EXTENTS'))
    if check(extents is not None, 'the window manager states the frame extents'):
        left, right, top, bottom = (int(extents.group(k)) for k in range(1, 5))
        check((client['x'] - left, client['y'] - top, client['width'] + left + right,
               client['height'] + top + bottom) == FRAME,
              'client area plus the stated extents is the frame')
    check('"Glyphon"' in prop(window, 'WM_NAME'), 'title "Glyphon"')
    hints = prop(window, 'WM_NORMAL_HINTS')
    low = re.search(r'minimum size: (\d+) by (\d+)', hints)
    high = re.search(r'maximum size: (\d+) by (\d+)', hints)
    check(low and high and low.groups() == high.groups() ==
          (str(client['width']), str(client['height'])),
          'the size hints fix the client size (not resizable)')
    actions = prop(window, '_NET_WM_ALLOWED_ACTIONS')
    check('_NET_WM_ACTION_CLOSE' in actions and 'RESIZE' not in actions
          and 'MAXIMIZE' not in actions, 'the window manager offers neither resize nor maximise')
    motif = re.search(r'= (0x[0-9a-f]+), (0x[0-9a-f]+)', prop(window, '_MOTIF_WM_HINTS'))
    check(motif is not None and int(motif.group(1), 16) & 1 and int(motif.group(2), 16) == 4 | 32,
          'the window asks for move and close only (no minimise, no maximise)')
    # Asked to maximise (a double click on the title bar) or to take another size, the frame
    # stays as it is.
    run(['xdotool', 'mousemove', str(FRAME[0] + FRAME[2] // 2), str(FRAME[1] + 8), 'click',
         '--repeat', '2', '--delay', '80', '1'])
    run(['xdotool', 'windowsize', str(window), '400', '300'])
    time.sleep(0.5)
    check(outer_frame(window) == FRAME and window_info(window)['width'] == client['width'],
          'a double click on the title bar and a request for another size change nothing')
    sizes = re.findall(r'Icon \((\d+) x (\d+)\)', prop(window, '_NET_WM_ICON'))
    check(sorted(int(w) for w, h in sizes) == [16, 32, 48], f'window icons {sizes}')
    return client


def check_frame_quietly(window):
    require(wait_for(lambda: outer_frame(window) == FRAME, 10), 'the frame is in place again')
    return window_info(window)


def check_keys_and_about(window, client):
    activate(window)
    key('slash', 'question', 'Escape')
    # Negative check: give the window a moment to (wrongly) react.
    time.sleep(1.0)
    check(not find_window('About'), '"/", "?" without Alt and Esc open nothing')
    check(glyphon.poll() is None, 'Esc does not close the main window')

    # Commands other than 104, 105 and 132 do nothing; 104 afterwards shows they were read.
    helper('send', window, 7)
    helper('send', window, 133)
    box = about_opens('command 104 (after commands 7 and 133)',
                      lambda: helper('send', window, 104))
    check(glyphon.poll() is None, 'commands 7 and 133 do not close the window')
    if box is not None:
        look_at_about(box, client)
        # The main window takes no input while the box is open: a click on "Demo" is lost.
        click_menu(client, 'Demo')
        time.sleep(0.5)
        check(output() == '' and find_window('About') == [box],
              'a click on "Demo" while the About box is open does nothing')
    about_closes(box, 'Esc', lambda b: (activate(b), key('Escape')))

    box = about_opens('Alt+/', lambda: (activate(window), key('alt+slash')))
    about_closes(box, 'Enter', lambda b: (activate(b), key('Return')))

    box = about_opens('Alt+?', lambda: (activate(window), key('alt+question')))
    about_closes(box, 'its close box', lambda b: helper('close', b))

    box = about_opens('the menu item "About"', lambda: click_menu(client, 'About'))
    about_closes(box, 'the "OK" button', click_ok)
    check(glyphon.poll() is None, 'the main window is still open after the About boxes')
    check(output() == '', 'no run was started meanwhile')


def look_at_about(box, client):
    info = window_info(box)
    check(info['x'] >= client['x'] - 50, 'About box stands over the main window')
    shot = screenshot('about')
    # The About box holds the program's icon: look for its background colour near the left.
    found = any(shot.pixel(info['x'] + h, info['y'] + v) == BG_COLOR
                for v in range(0, min(60, info['height'])) for h in range(0, 60))
    check(found, 'the About box shows the icon at its left')


def click_ok(box):
    info = window_info(box)
    # The "OK" button: 52 x 22 pixels from (306, 22) of the box.
    run(['xdotool', 'mousemove', str(info['x'] + 332), str(info['y'] + 33),
         'click', '1'])


MENU_ITEMS = {'Demo': 30, 'About': 88}    # horizontal centre of each item on the bar


def click_menu(client, item):
    run(['xdotool', 'mousemove', str(client['x'] + MENU_ITEMS[item]),
         str(client['y'] + args.area_top // 2), 'click', '1'])


def count_matched():
    return output().count('matched : ')


def demo(start_run, expected_total, what):
    start_run()
    done = wait_for(lambda: count_matched() >= expected_total, 120, step=0.1)
    require(done, f'{what}: standard output shows {expected_total} "matched : " '
                  f'(has {count_matched()})')
    wait_idle(glyphon, what)


def main():
    global args, work, glyphon
    parser = argparse.ArgumentParser()
    for name in ('glyphon', 'batch', 'helper', 'samples', 'images'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('--area-top', type=int, required=True)
    parser.add_argument('--keep', help='folder to keep the screenshots in')
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='glyphon-window-test-')
    try:
        os.makedirs(os.path.join(work, 'data'))
        os.makedirs(os.path.join(work, 'input'))
        shutil.copy(args.samples, os.path.join(work, 'data', 'numeng.pos'))
        shutil.copy(args.images, os.path.join(work, 'input', 'numeng.1'))

        check_no_display()

        # What the window should show after one run, and how many images it processes.
        batch = run([args.batch, '--samples', 'data/numeng.pos', '--images', 'input/numeng.1',
                     '--seed', '1', '--plain', '--png', 'batch.png'], cwd=work, timeout=120)
        per_run = batch.stdout.count('matched : ')
        require(per_run > 0, f'the fixture run processes {per_run} images')
        run(['convert', os.path.join(work, 'batch.png'), os.path.join(work, 'batch.ppm')])
        expected = read_ppm(os.path.join(work, 'batch.ppm'))

        start_x_server()
        glyphon, window = start_glyphon()
        client = check_frame(window)
        area = {'x': client['x'], 'y': client['y'] + args.area_top, 'width': client['width'],
                'height': client['height'] - args.area_top}
        log(f'     drawing area {area["width"]} x {area["height"]} at ({area["x"]}, '
            f'{area["y"]})')

        first = screenshot('start')
        window_color = area_pixel(first, area, 0, 0)
        compare(first, area, lambda h, v: window_color, lambda h, v: False,
                f'before "Demo" the drawing area is one colour {window_color}')

        check_keys_and_about(window, client)
        # The About boxes stood over the drawing area; it shows the window colour again.
        wait_idle(glyphon, 'after the About boxes')

        demo(lambda: click_menu(client, 'Demo'), per_run, 'first "Demo"')
        shot = screenshot('demo')
        compare(shot, area, lambda h, v: expected.pixel(h, v), in_labels,
                'after "Demo" the drawing area equals glyphon-batch --png, labels aside')
        compare(shot, area, lambda h, v: area_pixel(shot, area, h, v)
                if area_pixel(shot, area, h, v) in (BG_COLOR, SAMPLE_COLOR) else BG_COLOR,
                lambda h, v: not in_labels(h, v),
                'the result labels are drawn in the label colours only')
        menu_ok = any(shot.pixel(client['x'] + h, client['y'] + args.area_top // 2)
                      != window_color for h in range(0, 60))
        check(menu_ok, 'the menu bar is drawn after the run')

        # Cover part of the panels with another window and take it away: the window paints its
        # background there and never the panels again.
        left, top, width, height = COVER
        covered = helper('cover', area['x'] + left, area['y'] + top, width, height, 300)
        check(covered.returncode == 0, 'a covering window was shown and taken away')
        wait_idle(glyphon, 'after the cover')
        time.sleep(0.3)
        after = screenshot('uncovered')
        check(any(area_pixel(shot, area, h, v) != window_color
                  for v in range(top, top + height) for h in range(left, left + width)),
              'the covered rectangle showed panels before')
        compare(after, area, lambda h, v: window_color if in_rect(h, v, COVER)
                else area_pixel(shot, area, h, v), lambda h, v: False,
                'the uncovered rectangle is erased to the window colour, the rest unchanged')

        # A second "Demo", this time command 132 from outside, clears again; its input
        # thumbnails go to the next columns.
        demo(lambda: helper('send', window, 132), 2 * per_run, 'second "Demo" (command 132)')
        second = screenshot('demo2')
        strip = (0, STRIP_ROWS[0], 10 + 30 * 17, STRIP_ROWS[1] - STRIP_ROWS[0])
        # Thumbnails one run draws: the strip columns of the batch picture that hold any.
        per_strip = sum(1 for k in range(17) if any(
            expected.pixel(10 + 30 * k + h, v) != BG_COLOR
            for v in range(*STRIP_ROWS) for h in range(30)))

        def second_expected(h, v):
            if not in_rect(h, v, strip):
                return expected.pixel(h, v)
            column = (h - 10) // 30 if h >= 10 else -1
            if per_strip <= column < 2 * per_strip:
                return area_pixel(shot, area, h - 30 * per_strip, v)
            return BG_COLOR
        compare(second, area, second_expected, in_labels,
                'after the second "Demo" the window is cleared and the thumbnails continue '
                f'in columns {per_strip} .. {2 * per_strip - 1}')

        # Command 105 from outside closes the window; the program ends with 0.
        helper('send', window, 105)
        wait_exit(glyphon, 'command 105')
        with open(os.path.join(work, 'glyphon.err')) as f:
            check(f.read() == '', 'nothing on standard error')
        check(output().count('processing image No.') == 2 * per_run,
              'standard output shows every progress line')

        # A close request during a run waits until the run is over; then the close box ends
        # the program with 0 as well. A longer stream (the fixture many times) gives it time.
        with open(args.images, 'rb') as f:
            images = f.read()
        with open(os.path.join(work, 'input', 'numeng.1'), 'wb') as f:
            f.write(images * LONG_STREAM_COPIES)
        glyphon, window = start_glyphon()
        client = check_frame_quietly(window)
        click_menu(client, 'Demo')
        require(wait_for(lambda: 'processing image No.0' in output(), 60),
                'the long run has started')
        helper('close', window)
        at_close = count_matched()
        wait_exit(glyphon, 'the close box during a run', 120)
        total = LONG_STREAM_COPIES * per_run
        check(at_close < total, f'the close request came during the run ({at_close} of {total} '
              'images done)')
        check(count_matched() == total, f'the run went on to its end after the close request '
              f'({count_matched()} of {total} images)')
    except Fatal:
        pass
    except subprocess.TimeoutExpired as e:
        check(False, f'bounded wait ran out: {e}')
    finally:
        for process in reversed(started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(timeout=5)
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for name in os.listdir(work):
                if name.endswith('.png') or name.endswith('.out') or name.endswith('.err'):
                    shutil.copy(os.path.join(work, name), args.keep)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        log(f'{len(failures)} checks failed')
        return 1
    log('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
