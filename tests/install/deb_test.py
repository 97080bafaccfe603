#!/usr/bin/env python3
"""The Debian package installed into a fresh Debian 12 root: a minimal root made by debootstrap
(kept in a cache folder between runs on the same machine, and copied for every run, so that each
run starts from the fresh root), `apt-get install ./glyphon.deb` there with the dependencies the
package names, then every program run from / inside it (chroot, with its own /proc): glyphon-batch
finds its data under /usr/share/glyphon and prints what the build's glyphon-batch prints, and so
does glyphon-cluster on a LocalCluster (Python and Dask as the package recommends); the man
pages, the licences and the desktop entries are there; the package removes cleanly.

    deb_test.py DEB HOST_GLYPHON_BATCH SOURCE_DIR

Needs root, debootstrap and Debian's mirror. GLYPHON_TEST_ROOT_CACHE names the cache folder
(default /var/cache/glyphon-tests). Prints "ok WHAT" or "FAIL WHAT" per check and a last line
"package: N passed, M failed"; exit status 1 when a check failed.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

MIRROR = 'http://deb.debian.org/debian'
PROGRAMS = ('glyphon', 'glyphon-batch', 'glyphon-pad', 'glyphon-samples', 'glyphon-select',
            'glyphon-stream')
passed = failed = 0


def check(condition, what, why=''):
    global passed, failed
    if condition:
        passed += 1
        print(f'ok   {what}', flush=True)
    else:
        failed += 1
        print(f'FAIL {what} {why}'.rstrip(), flush=True)
    return condition


def run(args, timeout, **kwargs):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired as e:
        return subprocess.CompletedProcess(args, 124, '', f'timed out after {timeout} s: {e}')


def fresh_root(cache):
    """The cached minimal root, made by debootstrap when it is not there (or not whole)."""
    root = os.path.join(cache, 'bookworm-minbase')
    ready = os.path.join(root, '.glyphon-ready')
    if os.path.exists(ready):
        return root
    partial = root + '.partial'
    shutil.rmtree(partial, ignore_errors=True)
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(cache, exist_ok=True)
    made = run(['debootstrap', '--variant=minbase', 'bookworm', partial, MIRROR], 1200)
    if not check(made.returncode == 0, 'debootstrap makes a minimal Debian 12 root',
                 made.stderr[-2000:] + made.stdout[-2000:]):
        return None
    open(os.path.join(partial, '.glyphon-ready'), 'w').close()
    os.rename(partial, root)
    return root


def main():
    deb, host_batch, source = (os.path.abspath(a) for a in sys.argv[1:4])
    cache = os.environ.get('GLYPHON_TEST_ROOT_CACHE', '/var/cache/glyphon-tests')
    if os.geteuid() != 0:
        check(False, 'the package test runs as root (chroot, mounts)')
        return 1
    cached = fresh_root(cache)
    if cached is None:
        return 1
    work = tempfile.mkdtemp(prefix='glyphon-deb-', dir='/var/tmp')
    root = os.path.join(work, 'root')
    archives = os.path.join(cache, 'archives')   # the dependencies' packages, fetched once
    try:
        copied = run(['cp', '-a', cached, root], 600)
        if not check(copied.returncode == 0, 'a fresh copy of the minimal root', copied.stderr):
            return 1
        os.makedirs(archives, exist_ok=True)
        for package in glob.glob(os.path.join(archives, '*.deb')):
            shutil.copy(package, os.path.join(root, 'var/cache/apt/archives'))
        shutil.copy('/etc/resolv.conf', os.path.join(root, 'etc/resolv.conf'))
        shutil.copy(deb, os.path.join(root, 'tmp/glyphon.deb'))

        def inside(command, timeout=600):
            """COMMAND run by sh in the root, from /, with a /proc of its own."""
            return run(['unshare', '--mount', '--pid', '--fork', f'--mount-proc={root}/proc',
                        'chroot', root, 'sh', '-c', f'cd / && {command}'], timeout,
                       env={'PATH': '/usr/sbin:/usr/bin:/sbin:/bin', 'LANG': 'C.UTF-8',
                            'DEBIAN_FRONTEND': 'noninteractive', 'HOME': '/root'})

        installed = inside('apt-get update -qq && apt-get install -y -qq ./tmp/glyphon.deb', 900)
        if not check(installed.returncode == 0, 'apt-get install ./glyphon.deb in the fresh root',
                     installed.stderr[-3000:]):
            return 1
        for package in glob.glob(os.path.join(root, 'var/cache/apt/archives/*.deb')):
            shutil.copy(package, archives)

        expected = run([host_batch, '--seed', '7', '--jobs', '1', '--labels', 'input/numeng.labels'],
                       600, cwd=source)
        got = inside('glyphon-batch --seed 7 --jobs 1 --labels /usr/share/glyphon/input/numeng.labels')
        check(got.returncode == 0 and expected.returncode == 0 and got.stdout == expected.stdout and
              'accuracy: ' in got.stdout,
              'glyphon-batch run from / finds /usr/share/glyphon and prints what the build prints',
              f'status {got.returncode}: {got.stdout[-500:]} {got.stderr[-500:]}')
        host_png = os.path.join(work, 'host.png')
        run([host_batch, '--seed', '7', '--jobs', '1', '--png', host_png], 600, cwd=source)
        got = inside('glyphon-batch --seed 7 --jobs 1 --png /tmp/demo.png')
        inside_png = os.path.join(root, 'tmp/demo.png')
        check(got.returncode == 0 and os.path.isfile(inside_png) and os.path.isfile(host_png) and
              open(inside_png, 'rb').read() == open(host_png, 'rb').read(),
              'its picture (texts drawn with the face the package depends on) equals the build\'s',
              got.stdout[-500:] + got.stderr[-500:])
        for program in PROGRAMS:
            got = inside(f'{program} --help', 60)
            check(got.returncode == 0 and 'Usage' in got.stdout + got.stderr,
                  f'{program} --help in the root: its libraries are installed',
                  f'status {got.returncode}: {got.stderr[-500:]}')
            check(os.path.isfile(os.path.join(root, f'usr/share/man/man1/{program}.1.gz')),
                  f'man page of {program}')
        # glyphon-cluster and the Python module: Debian's python3 imports glyphon from / (Dask
        # installed as the package recommends), and a run on a LocalCluster of 2 processes (their
        # semaphores need a /dev/shm) prints what the build's glyphon-batch prints.
        recommends = run(['dpkg-deb', '-f', deb, 'Recommends'], 60).stdout
        check(all(p in recommends.replace(',', ' ').split() for p in ('python3-dask', 'python3-distributed')),
              'the package recommends python3-dask and python3-distributed', recommends)
        got = inside('glyphon-cluster --version', 60)
        check(got.returncode == 0 and got.stdout.startswith('glyphon-cluster ') and
              got.stdout.endswith(' (/usr/lib/python3/dist-packages/glyphon)\n'),
              'glyphon-cluster --version: the module in Debian\'s own folder',
              f'status {got.returncode}: {got.stdout[-300:]} {got.stderr[-500:]}')
        got = inside('cd /tmp && python3 -c "import glyphon.cluster, dask.distributed; print(glyphon.__version__)"', 60)
        check(got.returncode == 0 and got.stdout.strip(), 'python3 imports glyphon and glyphon.cluster',
              got.stderr[-500:])
        check(os.path.isfile(os.path.join(root, 'usr/share/man/man1/glyphon-cluster.1.gz')),
              'man page of glyphon-cluster')
        expected = run([host_batch, '--seed', '7', '--jobs', '1', '--energies'], 600, cwd=source)
        got = inside('mkdir -p /dev/shm && mount -t tmpfs shm /dev/shm && '
                     'glyphon-cluster --local 2 --quiet --seed 7 --energies', 600)
        check(got.returncode == 0 and expected.returncode == 0 and got.stdout == expected.stdout,
              'glyphon-cluster --local 2 run from / prints what the build\'s glyphon-batch prints',
              f'status {got.returncode}: {got.stdout[-300:]} {got.stderr[-800:]}')
        copyright_path = os.path.join(root, 'usr/share/doc/glyphon/copyright')
        text = open(copyright_path).read() if os.path.isfile(copyright_path) else ''
        check('License: Expat' in text and 'License: CC-BY-4.0' in text,
              'the copyright file names the MIT licence and CC BY 4.0')
        for name in ('LICENSE', 'NOTICE'):
            check(os.path.isfile(os.path.join(root, 'usr/share/doc/glyphon', name)),
                  f'/usr/share/doc/glyphon/{name}')
        for entry, program in (('glyphon', 'glyphon'), ('glyphon-pad', 'glyphon-pad')):
            path = os.path.join(root, f'usr/share/applications/{entry}.desktop')
            text = open(path).read() if os.path.isfile(path) else ''
            check(f'Exec=/usr/bin/{program}\n' in text, f'desktop entry {entry}.desktop')
        removed = inside('apt-get remove -y -qq glyphon')
        check(removed.returncode == 0 and not os.path.exists(os.path.join(root, 'usr/bin/glyphon-batch'))
              and not os.path.exists(os.path.join(root, 'usr/bin/glyphon-cluster'))
              and not os.path.exists(os.path.join(root, 'usr/lib/python3/dist-packages/glyphon'))
              and not os.path.exists(os.path.join(root, 'usr/share/glyphon')),
              'apt-get remove glyphon takes the programs and the data away', removed.stderr[-500:])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    status = main()
    print(f'package: {passed} passed, {failed} failed')
    sys.exit(1 if failed or status else 0)
