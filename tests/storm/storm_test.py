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
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import xharness as x  # noqa: E402
from xharness import (BG_COLOR, SAMPLE_COLOR, LABEL_ROWS, LABEL_COLUMNS,  # noqa: E402
                      check, click_at, find_window, idle, log, output, require, run, screenshot,
                      wait_for, window_info)

TRIAL_COPIES = 10              # the fixture stream this many times to time glyphon-batch
RUN_SECONDS = 3                # how long glyphon-batch takes for the stream of a storm run
CLICKS = 300
KEYS = ['a', 'b', 'z', '0', '9', 'space', 'Return', 'Tab', 'BackSpace', 'Escape', 'slash',
        'question', 'Left', 'Right', 'Up', 'Down', 'F1', 'F2', 'Home', 'End'] * 5

args = None


def count_matched():
    return output().count('matched : ')


def click_menu(client, item):
    x.click_menu(client, item, args.area_top)


def storm(client, window):
    """Clicks into the drawing area and key presses, all while the run keeps the loop still."""
    click_at(client['x'] + 400, client['y'] + args.area_top + 300, CLICKS)
    run(['xdotool', 'key', '--window', str(window), '--delay', '2', *KEYS], check_status=False)
    run(['xdotool', 'key', '--delay', '2', *KEYS], check_status=False)


def helper(*words):
    return run([args.helper, *[str(w) for w in words]], timeout=20, check_status=False)


def run_has_started(before):
    """The output shows the first progress line of a run started after `before` matched."""
    return output().count('processing image No.0') > before


def main():
    global args
    parser = argparse.ArgumentParser()
    for name in ('glyphon', 'batch', 'helper', 'samples', 'images'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('--area-top', type=int, required=True)
    args = parser.parse_args()

    def checks():
        work = x.work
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
                     '--seed', '1', '--plain'], cwd=work, timeout=120, check_status=False)
        seconds = time.monotonic() - began
        per_copy, rest = divmod(batch.stdout.count('matched : '), TRIAL_COPIES)
        require(batch.returncode == 0 and per_copy > 0 and rest == 0,
                f'the fixture stream gives {per_copy} processed images')
        copies = max(TRIAL_COPIES, min(5000, int(TRIAL_COPIES * RUN_SECONDS / max(seconds, 0.01))))
        with open(stream, 'wb') as f:
            f.write(images * copies)
        per_run = per_copy * copies
        log(f'     {copies} copies of the fixture stream: {per_run} images a run')

        x.start_x_server(args.helper)
        glyphon, window = x.start_window_program([args.glyphon], 'Glyphon')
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
        labels = [shot.pixel(client['x'] + h, top + v) for v in range(*LABEL_ROWS)
                  for h in range(*LABEL_COLUMNS)]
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
            x.activate(boxes[0])
            run(['xdotool', 'key', 'Escape'], check_status=False)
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

    return x.run_checks('glyphon-storm-test-', checks)


if __name__ == '__main__':
    sys.exit(main())
