#!/usr/bin/env python3
"""`cmake --install` into a scratch prefix: the programs, the desktop entry, the icons and the
data files land where the desktop entry says, with the sizes the icon theme folders promise."""
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def main():
    build, data_dir = sys.argv[1], sys.argv[2]
    prefix = tempfile.mkdtemp(prefix='glyphon-install-test-')
    failures = []

    def check(condition, what):
        print(('ok   ' if condition else 'FAIL ') + what, flush=True)
        if not condition:
            failures.append(what)

    try:
        result = subprocess.run(['cmake', '--install', build, '--prefix', prefix],
                                capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, f'cmake --install succeeds {result.stderr.strip()}')
        for program in ('glyphon', 'glyphon-batch'):
            path = os.path.join(prefix, 'bin', program)
            check(os.access(path, os.X_OK), f'bin/{program} is installed and executable')

        desktop = os.path.join(prefix, 'share', 'applications', 'glyphon.desktop')
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        check(entry.read(desktop) == [desktop], 'share/applications/glyphon.desktop is installed')
        fields = entry['Desktop Entry'] if entry.has_section('Desktop Entry') else {}
        check(fields.get('Type') == 'Application' and fields.get('Name') == 'Glyphon',
              'the desktop entry is the application "Glyphon"')
        check(fields.get('Exec') == os.path.join(prefix, 'bin', 'glyphon'),
              f'the desktop entry starts the installed program ({fields.get("Exec")})')
        run_dir = fields.get('Path', '')
        check(run_dir == os.path.join(prefix, 'share', 'glyphon'),
              f'the desktop entry starts it in share/glyphon ({run_dir})')
        for name in ('data/numeng.pos', 'input/numeng.1'):
            if os.path.exists(os.path.join(data_dir, name)):
                check(os.path.isfile(os.path.join(run_dir, name)),
                      f'{name} is installed under the working directory')
            else:
                print(f'--   {name} is not in {data_dir}; not installed', flush=True)

        check(fields.get('Icon') == 'glyphon', 'the desktop entry names the icon "glyphon"')
        for size in (16, 32, 48):
            icon = os.path.join(prefix, 'share', 'icons', 'hicolor', f'{size}x{size}', 'apps',
                                'glyphon.png')
            header = open(icon, 'rb').read(24) if os.path.exists(icon) else b''
            ok = header[:8] == b'\x89PNG\r\n\x1a\n' and header[12:16] == b'IHDR' and \
                struct.unpack('>II', header[16:24]) == (size, size)
            check(ok, f'the {size} x {size} icon is a PNG of that size')
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    print(f'{len(failures)} checks failed' if failures else 'all checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
