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
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xharness as x  # noqa: E402
from xharness import (BG_COLOR, SAMPLE_COLOR, LABEL_ROWS, LABEL_COLUMNS, STRIP_ROWS,  # noqa: E402
                      STRIP_LEFT, STRIP_STEP, STRIP_COLUMNS, activate, check, find_window,
                      key, log, outer_frame, output, prop, read_png, require, run, screenshot,
                      wait_for, wait_idle, window_info)

FRAME = (100, 50, 800, 600)           # left, top, width, height of the outer frame
COVER = (40, 220, 200, 180)           # covered drawing-area rectangle: headings, input view
OK_BUTTON = (306, 22, 52, 22)         # the About box's "OK": left, top, width, height in the box
LONG_STREAM_COPIES = 4                # the fixture stream this many times for a longer run

args = None
glyphon = None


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

def start_glyphon():
    return x.start_window_program([args.glyphon], 'Glyphon')


def wait_exit(process, what, seconds=15):
    try:
        status = process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f'{what}: glyphon ends with status 0 (got {status})')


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
    env = x.x_env()
    env.pop('DISPLAY', None)
    result = subprocess.run([args.glyphon], capture_output=True, text=True, timeout=20, env=env,
                            cwd=x.work)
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
    left, top, width, height = OK_BUTTON
    run(['xdotool', 'mousemove', str(info['x'] + left + width // 2),
         str(info['y'] + top + height // 2), 'click', '1'])


def click_menu(client, item):
    x.click_menu(client, item, args.area_top)


def count_matched():
    return output().count('matched : ')


def demo(start_run, expected_total, what):
    start_run()
    done = wait_for(lambda: count_matched() >= expected_total, 120, step=0.1)
    require(done, f'{what}: standard output shows {expected_total} "matched : " '
                  f'(has {count_matched()})')
    wait_idle(glyphon, what)


def main():
    global args, glyphon
    parser = argparse.ArgumentParser()
    for name in ('glyphon', 'batch', 'helper', 'samples', 'images'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('--area-top', type=int, required=True)
    parser.add_argument('--keep', help='folder to keep the screenshots in')
    args = parser.parse_args()

    def checks():
        global glyphon
        work = x.work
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
        expected = read_png(os.path.join(work, 'batch.png'))

        x.start_x_server(args.helper)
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
        strip = (0, STRIP_ROWS[0], STRIP_LEFT + STRIP_STEP * STRIP_COLUMNS,
                 STRIP_ROWS[1] - STRIP_ROWS[0])
        # Thumbnails one run draws: the strip columns of the batch picture that hold any.
        per_strip = sum(1 for k in range(STRIP_COLUMNS) if any(
            expected.pixel(STRIP_LEFT + STRIP_STEP * k + h, v) != BG_COLOR
            for v in range(*STRIP_ROWS) for h in range(STRIP_STEP)))

        def second_expected(h, v):
            if not in_rect(h, v, strip):
                return expected.pixel(h, v)
            column = (h - STRIP_LEFT) // STRIP_STEP if h >= STRIP_LEFT else -1
            if per_strip <= column < 2 * per_strip:
                return area_pixel(shot, area, h - STRIP_STEP * per_strip, v)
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

        # With labels beside the stream (as input/numeng.labels ships beside input/numeng.1),
        # a run ends with two lines on standard error: how many of its characters it read right,
        # and what method this is; standard output stays the progress lines, byte for byte.
        images_in_stream = os.path.getsize(args.images) // 1800
        with open(os.path.join(work, 'input', 'numeng.labels'), 'w') as f:
            f.write('A\n' * images_in_stream)
        glyphon, window = start_glyphon()
        client = check_frame_quietly(window)
        demo(lambda: click_menu(client, 'Demo'), per_run, '"Demo" with labels')
        helper('send', window, 105)
        wait_exit(glyphon, 'command 105 after the run with labels')
        with open(os.path.join(work, 'glyphon.err')) as f:
            told = f.read().splitlines()
        read = re.fullmatch(r'the demo read (\d+) of (\d+) characters right \((\d+) of (\d+) among '
                            r'the three best; input/numeng\.labels\)', told[0]) if told else None
        check(len(told) == 2 and read is not None and int(read[2]) == int(read[4]) == per_run and
              int(read[1]) <= int(read[3]) <= per_run and
              told[1].startswith('this is the described method, one sample per character'),
              f'with labels the run tells on standard error what it read: {told!r}')
        check(output() == ''.join(f'processing image No.{k} \nmatched : ' for k in range(per_run)),
              'standard output holds the progress lines and nothing else')
        os.remove(os.path.join(work, 'input', 'numeng.labels'))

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

    return x.run_checks('glyphon-window-test-', checks, args.keep)


if __name__ == '__main__':
    sys.exit(main())
