#!/usr/bin/env python3
"""Where the programs find their default data: the real glyphon-batch copied into the two
layouts the packages make (the Linux one, bin/ beside share/glyphon/; the Windows one, the data
beside the program) and run with its default paths from a folder that holds no data, from a
folder that holds other data (which must win), and with an explicit path (used as given).

    data_path_test.py SOURCE_DIR GLYPHON_BATCH
"""
import os
import shutil
import subprocess
import sys
import tempfile

DATA_FILES = ('data/numeng.pos', 'input/numeng.1')
ACCURATE_FILES = ('data/numeng-all.pos', 'data/numeng-all.params')
# --accurate reads every drawing (about 0.1 s of a core an image): a few images are enough.
ACCURATE_IMAGES = 3


def main():
    source, batch = sys.argv[1], sys.argv[2]
    scratch = tempfile.mkdtemp(prefix='glyphon-data-path-')
    failures = []

    def check(condition, what):
        print(('ok   ' if condition else 'FAIL ') + what, flush=True)
        if not condition:
            failures.append(what)

    def run(program, cwd, *args):
        return subprocess.run([program, '--seed', '7', '--jobs', '1', *args], cwd=cwd,
                              capture_output=True, text=True, timeout=600)

    def place(files_root, names_from):
        for name in names_from:
            os.makedirs(os.path.dirname(os.path.join(files_root, name)), exist_ok=True)
            shutil.copyfile(os.path.join(names_from[name]), os.path.join(files_root, name))

    try:
        shipped = {name: os.path.join(source, name) for name in DATA_FILES}
        # Other data, so that a run tells which files it read: the test fixture's samples and
        # images (three characters).
        other = {'data/numeng.pos': os.path.join(source, 'tests/data/fixture.pos'),
                 'input/numeng.1': os.path.join(source, 'tests/data/fixture.img')}
        expected = run(batch, source, '--samples', shipped['data/numeng.pos'],
                       '--images', shipped['input/numeng.1'])
        expected_other = run(batch, source, '--samples', other['data/numeng.pos'],
                             '--images', other['input/numeng.1'])
        few = os.path.join(scratch, 'few.img')
        with open(shipped['input/numeng.1'], 'rb') as whole, open(few, 'wb') as part:
            part.write(whole.read(1800 * ACCURATE_IMAGES))
        expected_accurate = run(batch, source, '--accurate', '--samples',
                                os.path.join(source, 'data/numeng-all.pos'), '--images', few)
        check(expected_accurate.returncode == 0 and
              expected_accurate.stdout.count('top ') == ACCURATE_IMAGES,
              f'--accurate with explicit paths reads {ACCURATE_IMAGES} images '
              f'({expected_accurate.stdout[-200:]!r})')
        check(expected.returncode == 0 and expected.stdout.count('top ') > 1 and
              expected_other.returncode == 0 and expected_other.stdout != expected.stdout,
              'the runs with explicit paths recognise the demo stream and the fixture')

        layouts = {
            'linux': (os.path.join(scratch, 'linux/bin'), os.path.join(scratch, 'linux/share/glyphon')),
            'windows': (os.path.join(scratch, 'windows'), os.path.join(scratch, 'windows')),
        }
        elsewhere = os.path.join(scratch, 'elsewhere')
        with_other = os.path.join(scratch, 'with-other')
        os.makedirs(elsewhere)
        place(with_other, other)
        for layout, (bin_dir, data_dir) in layouts.items():
            os.makedirs(bin_dir, exist_ok=True)
            program = os.path.join(bin_dir, 'glyphon-batch')
            shutil.copy2(batch, program)
            place(data_dir, shipped)
            place(data_dir, {name: os.path.join(source, name) for name in ACCURATE_FILES})
            cases = [
                ('from a folder without data: the shipped files', elsewhere, (), expected.stdout),
                ('from /: the shipped files', '/', (), expected.stdout),
                ('from a folder with data: that folder\'s files', with_other, (), expected_other.stdout),
                ('an explicit relative path is used as given', with_other,
                 ('--samples', 'data/numeng.pos', '--images', 'input/numeng.1'), expected_other.stdout),
            ]
            for what, cwd, args, stdout in cases:
                result = run(program, cwd, *args)
                check(result.returncode == 0 and result.stdout == stdout, f'{layout}: {what}')
            for what, cwd in (('from /', '/'), ('from a folder without data', elsewhere)):
                result = run(program, cwd, '--accurate', '--images', few)
                check(result.returncode == 0 and result.stdout == expected_accurate.stdout,
                      f'{layout}: --accurate {what}: the shipped samples and their parameter file '
                      f'(status {result.returncode}, {result.stdout[-120:]!r})')
            result = run(program, elsewhere, '--samples', 'data/numeng.pos')
            check(result.returncode != 0 and 'cannot open file data/numeng.pos' in result.stdout,
                  f'{layout}: an explicit path that is not there is not looked for elsewhere')
            result = subprocess.run([program, '--help'], cwd=elsewhere, capture_output=True,
                                    text=True, timeout=60)
            check(os.path.join(data_dir, 'data/numeng.pos').replace('/bin/../', '/') in
                  result.stdout.replace('/bin/../', '/'),
                  f'{layout}: --help names the default it found')
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f'{len(failures)} checks failed' if failures else 'all checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
