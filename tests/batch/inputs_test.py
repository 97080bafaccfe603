#!/usr/bin/env python3
"""glyphon-batch on what users hand it: a pipe, a FIFO and standard input as --images and
--samples (read once, the same answers as from the file, with threads and without), standard
output on a full disk, sample files that are empty or not sample files at all, short sample
files, labels of another length, a stream shorter than one image, pictures given as streams,
and pictures it could not write (found out before the run). Each case checks the status, the
one line and what reached standard output."""
import os
import subprocess
import sys
import tempfile
import threading

BATCH, SOURCE = sys.argv[1], sys.argv[2]
SAMPLES = os.path.join(SOURCE, 'data/numeng.pos')
IMAGES = os.path.join(SOURCE, 'input/numeng.1')
LABELS = os.path.join(SOURCE, 'input/numeng.labels')
failures = []


def check(condition, what):
    print(('ok   ' if condition else 'FAIL ') + what, flush=True)
    if not condition:
        failures.append(what)


def run(args, stdin=None, stdout=subprocess.PIPE, **kwargs):
    return subprocess.run([BATCH] + args, input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=240, **kwargs)


def with_fifo(folder, content, args_of):
    """Runs glyphon-batch with args_of(fifo path) while another thread writes content into it."""
    fifo = os.path.join(folder, 'fifo')
    os.mkfifo(fifo)
    writer = threading.Thread(target=lambda: open(fifo, 'wb').write(content))
    writer.start()
    result = run(args_of(fifo))
    writer.join(timeout=60)
    os.unlink(fifo)
    return result


def main():
    images = open(IMAGES, 'rb').read()
    samples = open(SAMPLES, 'rb').read()
    base = ['--seed', '7', '--labels', LABELS]
    with tempfile.TemporaryDirectory() as folder:
        count = len(images) // 1800
        want = run(['--samples', SAMPLES, '--images', IMAGES, '--jobs', '1'] + base)
        check(want.returncode == 0 and f'accuracy: {count} images'.encode() in want.stdout,
              f'the demo files as plain files: {count} images scored')

        # The stream and the samples from a pipe, a FIFO and standard input: the same output,
        # on threads (the default --jobs) and on one.
        for jobs in ([], ['--jobs', '1'], ['--jobs', '3']):
            name = ' '.join(jobs) or 'default --jobs'
            got = run(['--samples', SAMPLES, '--images', '/dev/stdin'] + base + jobs, stdin=images)
            check(got.returncode == 0 and got.stdout == want.stdout,
                  f'--images /dev/stdin (a pipe), {name}: the output of the plain file')
            got = with_fifo(folder, images, lambda f: ['--samples', SAMPLES, '--images', f] + base + jobs)
            check(got.returncode == 0 and got.stdout == want.stdout, f'--images a FIFO, {name}')
        got = run(['--samples', '/dev/stdin', '--images', IMAGES] + base, stdin=samples)
        check(got.returncode == 0 and got.stdout == want.stdout, '--samples /dev/stdin (a pipe)')
        got = with_fifo(folder, samples, lambda f: ['--samples', f, '--images', IMAGES] + base)
        check(got.returncode == 0 and got.stdout == want.stdout, '--samples a FIFO')

        # Standard output that cannot be written: a failure, said on standard error.
        with open('/dev/full', 'wb') as full:
            got = run(['--samples', SAMPLES, '--images', IMAGES, '--seed', '7'], stdout=full)
        check(got.returncode == 255 and b'cannot write standard output' in got.stderr,
              f'standard output on a full disk: status {got.returncode}, {got.stderr[-100:]!r}')

        def write(name, content):
            path = os.path.join(folder, name)
            with open(path, 'wb') as f:
                f.write(content)
            return path

        # Files that are not what their option asks for: one line, status 255, no results.
        png = b'\x89PNG\r\n\x1a\n' + bytes(2000)
        refusals = [
            ('an empty sample file', ['--samples', write('empty.pos', b''), '--images', IMAGES],
             b'holds no sample with points'),
            ('an image stream as --samples', ['--samples', IMAGES, '--images', IMAGES], b'not a sample file'),
            ('a stream shorter than one image', ['--samples', SAMPLES, '--images', write('short.img', images[:1799])],
             b'less than one image of 1800 bytes'),
            ('a PNG as --images', ['--samples', SAMPLES, '--images', write('a.png', png)], b'is a PNG picture'),
            ('a JPEG as --images', ['--samples', SAMPLES, '--images', write('a.jpg', b'\xff\xd8\xff\xe0' + bytes(2000))],
             b'is a JPEG picture'),
            ('--png into a folder that is not there',
             ['--samples', SAMPLES, '--images', IMAGES, '--png', os.path.join(folder, 'none', 'out.png')],
             b'cannot write file'),
            ('--confusion into a folder that is not there',
             ['--samples', SAMPLES, '--images', IMAGES, '--labels', LABELS, '--confusion',
              os.path.join(folder, 'none', 'c.csv')], b'cannot write file'),
        ]
        for what, args, says in refusals:
            got = run(args + ['--seed', '7'])
            lines = got.stdout.splitlines()
            check(got.returncode == 255 and len(lines) == 1 and says in lines[0],
                  f'{what}: status {got.returncode}, output {got.stdout[-200:]!r}')
        got = run(['--samples', SAMPLES, '--images', IMAGES, '--png', ''])
        check(got.returncode == 2 and got.stdout == b'', f'--png "": a bad option (status {got.returncode})')

        # A sample file of fewer than 62 records: the run goes on; standard error says how many.
        at, records = 0, 0
        while records < 10:
            points = int.from_bytes(samples[at:at + 4], 'little')
            at += 4 + 8 * points
            records += 1
        got = run(['--samples', write('ten.pos', samples[:at]), '--images', IMAGES, '--seed', '7'])
        check(got.returncode == 0 and b'holds 10 records' in got.stderr and got.stdout.count(b'top ') == count,
              f'ten records: run on, told on standard error ({got.stderr[-120:]!r})')

        # Labels of another count than the stream's images: named on standard error.
        labels = open(LABELS, 'rb').read().splitlines(keepends=True)
        got = run(['--samples', SAMPLES, '--images', IMAGES, '--seed', '7',
                   '--labels', write('few.labels', b''.join(labels[:5]))])
        check(got.returncode == 0 and f'has 5 lines, the stream {count} images'.encode() in got.stderr,
              f'five labels for {count} images: told ({got.stderr[-120:]!r})')

        # A sample file whose whole blocks end at an unsound record (the shipped file of every
        # drawing cut inside block 11): every run says so on standard error, naming the file and
        # the record; --accurate, which is to read every block, refuses it with one line.
        every = open(os.path.join(SOURCE, 'data/numeng-all.pos'), 'rb').read()
        cut = write('cut.pos', every[:700000])
        with open(os.path.join(SOURCE, 'data/numeng-all.params'), 'rb') as params:
            write('cut.params', params.read())
        one_image = write('one.img', images[:1800])
        got = run(['--samples', cut, '--images', one_image, '--seed', '7', '--prototypes', '1'])
        check(got.returncode == 0 and got.stdout.count(b'top ') == 1 and
              f'warning: bad sample file {cut}: block 11 record 23'.encode() in got.stderr and
              b'11 whole blocks read' in got.stderr,
              f'a cut sample file: read, told on standard error ({got.stderr[-200:]!r})')
        got = run(['--accurate', '--samples', cut, '--images', one_image, '--seed', '7'])
        lines = got.stdout.splitlines()
        check(got.returncode == 255 and len(lines) == 1 and b'--accurate' in lines[0] and
              b'block 11 record 23' in lines[0],
              f'a cut sample file with --accurate: refused (status {got.returncode}, {got.stdout[-200:]!r})')
        got = run(['--accurate', '--samples', os.path.join(SOURCE, 'data/numeng-all.pos'), '--images',
                   one_image, '--seed', '7'])
        check(got.returncode == 0 and b'warning' not in got.stderr and got.stdout.count(b'top ') == 1,
              f'the whole file with --accurate: read without a warning ({got.stderr[-200:]!r})')
    if failures:
        print(f'{len(failures)} failed')
        sys.exit(1)


main()
