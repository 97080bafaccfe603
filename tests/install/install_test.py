#!/usr/bin/env python3
"""`cmake --install` of a build without the window program, into a DESTDIR: a configure and build
of its own (Debug, no tests), then every program in bin, the demo's data files in share/glyphon,
the licences in share/doc/glyphon, and the installed glyphon-batch recognising the demo stream
with its default paths, from share/glyphon and from /."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ('glyphon-batch', 'glyphon-samples', 'glyphon-select', 'glyphon-stream')
DATA_FILES = ('data/numeng.pos', 'input/numeng.1', 'input/numeng.labels')
PREFIX = '/opt/glyphon-test'


def main():
    source, c_compiler, compiler = sys.argv[1], sys.argv[2], sys.argv[3]
    scratch = tempfile.mkdtemp(prefix='glyphon-install-nowindow-')
    build, dest = os.path.join(scratch, 'build'), os.path.join(scratch, 'dest')
    failures = []

    def check(condition, what):
        print(('ok   ' if condition else 'FAIL ') + what, flush=True)
        if not condition:
            failures.append(what)

    def run(args, what, **kwargs):
        result = subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)
        check(result.returncode == 0, f'{what} {result.stderr.strip()[-2000:]}')
        return result

    try:
        run(['cmake', '-S', source, '-B', build, '-DCMAKE_BUILD_TYPE=Debug',
             f'-DCMAKE_C_COMPILER={c_compiler}', f'-DCMAKE_CXX_COMPILER={compiler}',
             '-DGLYPHON_WINDOW=OFF', '-DBUILD_TESTING=OFF', '-DGLYPHON_PYTHON=OFF',
             '-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON', f'-DCMAKE_INSTALL_PREFIX={PREFIX}'],
            'configure with the window off')
        run(['cmake', '--build', build, '-j4'], 'build')
        run(['cmake', '--install', build], 'cmake --install into DESTDIR',
            env=dict(os.environ, DESTDIR=dest))
        root = dest + PREFIX
        for program in PROGRAMS:
            path = os.path.join(root, 'bin', program)
            check(os.path.isfile(path) and os.access(path, os.X_OK),
                  f'bin/{program} is installed and executable')
        check(not os.path.exists(os.path.join(root, 'bin', 'glyphon')),
              'no window program without the window')
        run_dir = os.path.join(root, 'share', 'glyphon')
        for name in DATA_FILES:
            installed = os.path.join(run_dir, name)
            check(os.path.isfile(installed) and
                  filecmp.cmp(installed, os.path.join(source, name), shallow=False),
                  f'share/glyphon/{name} is installed, byte for byte')

        batch = os.path.join(root, 'bin', 'glyphon-batch')
        if os.access(batch, os.X_OK):
            result = run([batch, '--seed', '7', '--labels', 'input/numeng.labels'],
                         'the installed glyphon-batch runs in share/glyphon', cwd=run_dir)
            images = os.path.getsize(os.path.join(source, 'input/numeng.1')) // 1800
            tops = [line for line in result.stdout.splitlines() if line.startswith('top ')]
            check(len(tops) == images,
                  f'it recognises the {images} demo images from the default paths ({len(tops)})')
            check(f'accuracy: {images} images' in result.stdout,
                  'it scores them against the installed labels')
            elsewhere = run([batch, '--seed', '7', '--labels', os.path.join(run_dir, 'input/numeng.labels')],
                            'the installed glyphon-batch runs from /', cwd='/')
            check(elsewhere.stdout == result.stdout,
                  'from / it finds the same files under share/glyphon beside its bin')
        for name in ('LICENSE', 'NOTICE', 'copyright'):
            check(os.path.isfile(os.path.join(root, 'share/doc/glyphon', name)),
                  f'share/doc/glyphon/{name} is installed')
        for program in PROGRAMS:
            path = os.path.join(root, 'bin', program)
            if os.access(path, os.X_OK):
                result = subprocess.run([path, '--help'], capture_output=True, text=True,
                                        timeout=60)
                check(result.returncode == 0 and program in result.stdout,
                      f'the installed {program} starts and explains itself')
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f'{len(failures)} checks failed' if failures else 'all checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
