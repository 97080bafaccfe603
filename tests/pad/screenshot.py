#!/usr/bin/env python3
"""Makes the pad's screenshots under docs/: the window after reading an L (the fixture's writer
10, who chose none of the shipped samples) with the given samples (the pad's default,
data/numeng-all.pos with its parameters), and each Teach prompt: the first one, a kept drawing
shown again (grey), a new one after a Keep, the line after Stop and a reading with the drawing
kept and the shipped samples; in a private Xvfb with
openbox, as tests/pad/pad_test.py runs the pad.

    python3 tests/pad/screenshot.py --pad build/glyphon-pad --helper build/tests/window/glyphon-x-helper \
        --samples data/numeng-all.pos --fixture tests/pad/data/pad-strokes -o docs
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import pad_test  # noqa: E402  (the pad driven with the pointer)
import xharness as xw  # noqa: E402


def snap(pad, path):
    xw.wait_for(lambda: xw.idle(pad.process), 10)
    # The pointer off the window, so that no button shows it hovering.
    xw.run(['xdotool', 'mousemove', '1000', '750'])
    xw.wait_for(lambda: xw.idle(pad.process), 10)
    c = pad.client()
    whole = os.path.join(xw.work, 'screen.png')
    xw.run(['import', '-window', 'root', whole])
    xw.run(['convert', whole, '-crop', f'{c["width"]}x{c["height"]}+{c["x"]}+{c["y"]}',
            '+repage', '-colors', '256', path])
    xw.check(os.path.exists(path), f'{path} written')


def shoot(args):
    xw.start_x_server(args.helper)
    fixture = pad_test.read_fixture(args.fixture)
    pad = pad_test.Pad('shot', ['--pause', '0'], os.path.join(xw.work, 'writer'))
    strokes = next(s for label, use, s in fixture if label == 'L' and use == 'shipped')
    line = pad.read(pad_test.on_pad(strokes, pad.area[2]))
    xw.log('read ' + ' '.join(line[1:7]))
    snap(pad, os.path.join(args.o, 'glyphon-pad.png'))
    pad.close('shot')

    # Teach: the first prompt, a Keep, a kept one shown again, and Stop.
    teach = pad_test.Pad('teach', ['--pause', '0', '--teach', '0-9'], os.path.join(xw.work, 'teacher'))
    snap(teach, os.path.join(args.o, 'glyphon-pad-teach.png'))
    zero = next(s for label, use, s in fixture if label == '0')
    teach.write(pad_test.on_pad(zero, teach.area[2]))
    teach.key('Return')
    xw.wait_for(lambda: teach.lines('kept'), 10)
    snap(teach, os.path.join(args.o, 'glyphon-pad-teach-kept.png'))
    teach.key('Prior')
    snap(teach, os.path.join(args.o, 'glyphon-pad-teach-again.png'))
    teach.key('Next')
    teach.key('Next')
    xw.run(['xdotool', 'key', '--window', str(teach.window), 'alt+t'])
    xw.key('s')
    xw.wait_for(lambda: 'stopped' in teach.output(), 10)
    snap(teach, os.path.join(args.o, 'glyphon-pad-teach-stopped.png'))
    # Then a reading with yours and the shipped ones: the status line counts the round's blocks,
    # its variants' included.
    line = teach.read(pad_test.on_pad(zero, teach.area[2]))
    xw.log('read ' + ' '.join(line[1:9]))
    snap(teach, os.path.join(args.o, 'glyphon-pad-teach-mine.png'))
    teach.close('teach')


def main():
    parser = argparse.ArgumentParser()
    for name in ('pad', 'helper', 'samples', 'fixture'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('-o', required=True, help='the folder to write the PNG files in')
    args = parser.parse_args()
    for name in ('pad', 'helper', 'samples', 'fixture', 'o'):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    pad_test.args = args
    return xw.run_checks('glyphon-pad-shot-', lambda: shoot(args))


if __name__ == '__main__':
    sys.exit(main())
