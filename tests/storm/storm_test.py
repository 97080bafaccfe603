#!/usr/bin/env python3
"""The window program under an input storm, in a real X server.

Starts its own Xvfb and openbox and runs `glyphon` in a scratch folder whose image stream is the
fixture stream many times over, so that a run lasts several seconds. While the event loop stands
still during a "Demo" run, it sends a few hundred clicks into the drawing area, a hundred key
presses and a second "Demo"; during a third run another storm and an About request; during a
fourth another storm and a close request. It checks that every run goes to its end, that the
queued clicks and keys do nothing, that the queued "Demo" gives the second run and its results
are drawn, that the queued About request opens the box once the run is over, and that the close
request queued behind the fourth run ends the program after it, with status 0 and without a
word on standard error. (The About box is modal: a close request queued behind it would wait for
the box, so the two are sent in different runs.) Every wait is bounded; only the
processes started here are stopped.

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
LABEL_ROWS = (60, 140)         # drawing-area rows of the result labels
TRIAL_COPIES = 10              # the fixture stream this many times to time glyphon-batch
RUN_SECONDS = 3                # how long glyphon-batch takes for the stream of a storm run
CLICKS = 300
KEYS = ['a', 'b', 'z', '0', '9', 'space', 'Return', 'Tab', 'BackSpace', 'Escape', 'slash',
        'question', 'Left', 'Right', 'Up', 'Down', 'F1', 'F2', 'Home', 'End'] * 5
MENU_ITEMS = {'Demo': 30, 'About': 88}    # horizontal centre of each item on the menu bar

args = None
work = None
display = None
started = []
failures = []


def log(text):
    print(text, flush=True)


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


def x_env():
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY')}
    if display is not None:
        env['DISPLAY'] = display
    env['HOME'] = work
    env['XDG_CONFIG_HOME'] = os.path.join(work, 'config')
    return env


def run(command, timeout=30, cwd=None):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                          env=x_env(), cwd=cwd)


def wait_for(test, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = test()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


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
    require(wait_for(lambda: '_NET_SUPPORTING_WM_CHECK(WINDOW)' in run(
        ['xprop', '-root', '_NET_SUPPORTING_WM_CHECK']).stdout, 20), f'openbox manages {display}')


def find_window(name):
    result = run(['xdotool', 'search', '--onlyvisible', '--name', f'^{re.escape(name)}$'])
    return [int(w) for w in result.stdout.split()]


def window_info(window):
    text = run(['xwininfo', '-id', str(window)]).stdout
    def field(name):
        return int(re.search(rf'{name}:\s+(-?\d+)', text).group(1))
    return {'x': field('Absolute upper-left X'), 'y': field('Absolute upper-left Y'),
            'width': field('Width'), 'height': field('Height')}


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = re.match(rb'P6\s+(\d+)\s+(\d+)\s+(\d+)\s', data)
    width = int(fields.group(1))
    pixels = data[fields.end():]
    return lambda h, v: tuple(pixels[(v * width + h) * 3:(v * width + h) * 3 + 3])


def screenshot(name):
    png = os.path.join(work, name + '.png')
    run(['import', '-window', 'root', png])
    run(['convert', png, png[:-4] + '.ppm'])
    return read_ppm(png[:-4] + '.ppm')


def output():
    with open(os.path.join(work, 'glyphon.out'), 'rb') as f:
        return f.read().decode(errors='replace')


def count_matched():
    return output().count('matched : ')


def idle(process):
    """True when the process sleeps (waiting for events), seen twice 100 ms apart."""
    def sleeping():
        try:
            with open(f'/proc/{process.pid}/stat') as f:
                return f.read().rsplit(')', 1)[1].split()[0] == 'S'
        except OSError:
            return False
    return sleeping() and (time.sleep(0.1) or sleeping())


def click_at(x, y, repeat=1):
    run(['xdotool', 'mousemove', str(x), str(y), 'click', '--repeat', str(repeat), '--delay', '1',
         '1'])


def click_menu(client, item):
    click_at(client['x'] + MENU_ITEMS[item], client['y'] + args.area_top // 2)


def storm(client, window):
    """Clicks into the drawing area and key presses, all while the run keeps the loop still."""
    click_at(client['x'] + 400, client['y'] + args.area_top + 300, CLICKS)
    run(['xdotool', 'key', '--window', str(window), '--delay', '2', *KEYS])
    run(['xdotool', 'key', '--delay', '2', *KEYS])


def helper(*words):
    return run([args.helper, *[str(w) for w in words]], timeout=20)


def run_has_started(before):
    """The output shows the first progress line of a run started after `before` matched."""
    return output().count('processing image No.0') > before


def main():
    global args, work
    parser = argparse.ArgumentParser()
    for name in ('glyphon', 'batch', 'helper', 'samples', 'images'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('--area-top', type=int, required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix='glyphon-storm-test-')
    glyphon = None
    try:
        os.makedirs(os.path.join(work, 'data'))
        os.makedirs(os.path.join(work, 'input'))
        shutil.copy(args.samples, os.path.join(work, 'data', 'numeng.pos'))
        with open(args.images, 'rb') as f:
            images = f.read()
        stream = os.path.join(work, 'input', 'numeng.1')
        # A run must outlast the storm: the stream is the fixture repeated enough times for
        # RUN_SECONDS of glyphon-batch on this build (the window draws more, so it takes longer).
        with open(stream, 'wb') as f:
            f.write(images * TRIAL_COPIES)
        began = time.monotonic()
        batch = run([args.batch, '--samples', 'data/numeng.pos', '--images', 'input/numeng.1',
                     '--seed', '1', '--plain'], cwd=work, timeout=120)
        seconds = time.monotonic() - began
        per_copy, rest = divmod(batch.stdout.count('matched : '), TRIAL_COPIES)
        require(batch.returncode == 0 and per_copy > 0 and rest == 0,
                f'the fixture stream gives {per_copy} processed images')
        copies = max(TRIAL_COPIES, min(5000, int(TRIAL_COPIES * RUN_SECONDS / max(seconds, 0.01))))
        with open(stream, 'wb') as f:
            f.write(images * copies)
        per_run = per_copy * copies
        log(f'     {copies} copies of the fixture stream: {per_run} images a run')

        start_x_server()
        out = open(os.path.join(work, 'glyphon.out'), 'wb')
        err = open(os.path.join(work, 'glyphon.err'), 'wb')
        glyphon = start([args.glyphon], cwd=work, stdout=out, stderr=err)
        windows = wait_for(lambda: find_window('Glyphon'), 20)
        if len(windows) != 1:
            named = run(['xdotool', 'search', '--name', '^Glyphon$']).stdout.split()
            log('     windows named Glyphon: %r; glyphon %s' % (
                named, 'running' if glyphon.poll() is None else f'ended with {glyphon.poll()}'))
            for w in named:
                log('     ' + ' '.join(re.findall(r'(Map State: \w+|Absolute upper-left [XY]: +-?\d+|Width: \d+|Height: \d+)',
                                              run(['xwininfo', '-id', w]).stdout)))
        require(len(windows) == 1, 'one window titled "Glyphon" appears')
        window = windows[0]
        require(wait_for(lambda: idle(glyphon), 20), 'glyphon waits for input')
        time.sleep(0.5)
        client = window_info(window)

        # Run 1, and during it the storm and a second "Demo".
        click_menu(client, 'Demo')
        require(wait_for(lambda: run_has_started(0), 30), 'the first run has started')
        storm(client, window)
        click_menu(client, 'Demo')
        during = count_matched()
        check(during < per_run, f'the storm came during the first run ({during} of {per_run} '
              'images done)')

        # The first run ends; the clicks and keys do nothing, the queued "Demo" starts the
        # second run, which ends too.
        done = wait_for(lambda: count_matched() >= 2 * per_run, 240, step=0.2)
        require(done, f'both runs go to their end ({count_matched()} of {2 * per_run} images)')
        require(wait_for(lambda: idle(glyphon), 30), 'glyphon is idle after the queued input')
        check(glyphon.poll() is None, 'glyphon is still running')
        check(output().count('processing image No.0') == 2 and count_matched() == 2 * per_run,
              'the queued clicks and keys started no other run')
        check(not find_window('About'), 'the queued clicks and keys opened no About box')

        # The second run's results stand in the label rows, in the label colours only.
        shot = screenshot('after-storm')
        top = client['y'] + args.area_top
        labels = [shot(client['x'] + h, top + v) for v in range(*LABEL_ROWS) for h in range(530)]
        check(labels.count(SAMPLE_COLOR) > 0, f'result labels are drawn '
              f'({labels.count(SAMPLE_COLOR)} label pixels)')
        check(all(p in (BG_COLOR, SAMPLE_COLOR) for p in labels),
              'the label rows hold the label colours only')

        # Run 3: another storm and an About request; once the run is over the box opens.
        click_menu(client, 'Demo')
        require(wait_for(lambda: run_has_started(2), 30), 'the third run has started')
        storm(client, window)
        helper('send', window, 104)
        during = count_matched()
        boxes = wait_for(lambda: find_window('About'), 120, step=0.2)
        check(during < 3 * per_run, f'the About request came during the third run '
              f'({during - 2 * per_run} of {per_run} images done)')
        check(count_matched() == 3 * per_run and len(boxes) == 1,
              'the About box opens after the third run has gone to its end')
        if boxes:
            run(['xdotool', 'windowactivate', '--sync', str(boxes[0])], timeout=10)
            run(['xdotool', 'key', 'Escape'])
            check(wait_for(lambda: not find_window('About'), 10), 'Esc closes the About box')
        require(wait_for(lambda: idle(glyphon), 30), 'glyphon is idle again')

        # Run 4: another storm and a close request, which ends the program after the run.
        click_menu(client, 'Demo')
        require(wait_for(lambda: run_has_started(3), 30), 'the fourth run has started')
        storm(client, window)
        helper('close', window)
        at_close = count_matched()
        try:
            status = glyphon.wait(timeout=120)
        except subprocess.TimeoutExpired:
            status = None
        check(at_close < 4 * per_run, f'the close request came during the fourth run '
              f'({at_close - 3 * per_run} of {per_run} images done)')
        check(count_matched() == 4 * per_run, 'the fourth run went on to its end '
              f'({count_matched() - 3 * per_run} of {per_run} images)')
        check(status == 0, f'after the run the close request ends glyphon with status 0 '
              f'(got {status})')
        with open(os.path.join(work, 'glyphon.err')) as f:
            errors = f.read()
        check(errors == '', f'nothing on standard error {errors[:300]!r}')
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
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        log(f'{len(failures)} checks failed')
        return 1
    log('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
