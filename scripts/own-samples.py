#!/usr/bin/env python3
"""Own samples as glyphon-pad makes them, measured on UJI Pen Characters.

Every writer's drawings are placed on the pad as tests/pad writes them (larger side 300 pixels of
the 400-pixel area, whole pixels). One drawing of each character teaches, as a Teach round does:
its input point count (glyphon-stream, glyphon-batch) times 2.24 is its sample's count, and
glyphon-samples resamples it; the writer's other drawing of each character is read with those
samples. Both ways round, every writer, every seed; prints each run and the means.

    python3 scripts/own-samples.py UJI_FOLDER [--build build] [--seeds 7-11]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'pad'))
from pad_test import CHARS, on_pad, read_fixture, uji_text  # noqa: E402

PAD_SIDE = 400   # the pad's writing area


def read_writer(path):
    """The writer's drawings on the pad: [(label, strokes)]."""
    return [(label, on_pad([s for s in strokes if s], PAD_SIDE))
            for label, _, strokes in read_fixture(path)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('uji')
    ap.add_argument('--build', default='build')
    ap.add_argument('--seeds', default='7-11')
    args = ap.parse_args()
    first, last = (int(x) for x in args.seeds.split('-'))
    tool = lambda name: os.path.join(args.build, name)  # noqa: E731
    work = tempfile.mkdtemp(prefix='own-samples-')
    w = lambda name: os.path.join(work, name)  # noqa: E731
    results = []
    for writer in range(1, 12):
        name = f'UJIpenchars-w{writer:02d}'
        with open(w(name), 'w') as f:
            f.write(uji_text(read_writer(os.path.join(args.uji, name))))
        for teach in (0, 1):
            stream = [tool('glyphon-stream'), '--uji', w(name), '--chars', CHARS]
            subprocess.run(stream + ['--index', str(teach), '-o', w('teach.1'), '--labels',
                                     w('teach.labels')], check=True, capture_output=True)
            batch = subprocess.run([tool('glyphon-batch'), '--samples', 'data/numeng.pos',
                                    '--images', w('teach.1'), '--seed', '1'], check=True,
                                   capture_output=True, text=True).stdout
            counts = re.findall(r'points (\d+)', batch)
            with open(w('medians.txt'), 'w') as f:
                f.write(''.join(f'{c} {n}\n' for c, n in zip(CHARS, counts)))
            with open(w('choices'), 'w') as f:
                f.write(''.join(f'{c} uji:{writer}:{teach}\n' for c in CHARS))
            subprocess.run([tool('glyphon-samples'), '--choices', w('choices'), '--uji', w(name),
                            '--medians', w('medians.txt'), '-o', w('mine.pos')], check=True)
            subprocess.run(stream + ['--index', str(1 - teach), '-o', w('read.1'), '--labels',
                                     w('read.labels')], check=True, capture_output=True)
            for seed in range(first, last + 1):
                out = subprocess.run([tool('glyphon-batch'), '--samples', w('mine.pos'),
                                      '--images', w('read.1'), '--labels', w('read.labels'),
                                      '--seed', str(seed)], check=True, capture_output=True,
                                     text=True).stdout
                line = next(l for l in out.splitlines() if l.startswith('accuracy'))
                results.append([float(x) for x in re.findall(r'([\d.]+)%', line)])
                print(f'writer {writer} teach {teach} seed {seed}: {line}', flush=True)
    means = [statistics.mean(r[k] for r in results) for k in range(4)]
    print('mean: 62 top-1 %.1f %%, top-3 %.1f %%, folded top-1 %.1f %%, top-3 %.1f %%' % tuple(means))


main()
