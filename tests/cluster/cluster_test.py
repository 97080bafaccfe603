"""glyphon-cluster on real Dask clusters on 127.0.0.1 against glyphon-batch (run by run.sh).

Real handwriting (the pad's strokes drawn by glyphon-stream, 36 images) is read by a
LocalCluster of 3 processes and by a dask-scheduler with two dask-worker processes, for the
described run and for --accurate with the case rule, and each gives glyphon-batch's output byte
for byte. Then the faults: a worker killed mid-run, files the run refuses (refused on the client
before any task: the scheduler's transitions do not move), an error raised on a worker reaching
the client as itself, a worker of another glyphon version, Ctrl+C; the seed from the clock, the
progress line, glyphon.cluster.read_stream.

Every check prints "PASS name" or "FAIL name: why"; the last line is
"cluster: N passed, M failed". Environment: GLYPHON_BUILD (the build folder), GLYPHON_SOURCE."""
import os
import pty
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SOURCE = os.environ['GLYPHON_SOURCE']
BUILD = os.environ['GLYPHON_BUILD']
BATCH = os.path.join(BUILD, 'glyphon-batch')
STREAM = os.path.join(BUILD, 'glyphon-stream')
CLUSTER = os.path.join(BUILD, 'glyphon-cluster')
PYTHON = '/usr/bin/python3' if os.path.exists('/usr/bin/python3') else sys.executable
SAMPLES = os.path.join(SOURCE, 'data', 'numeng.pos')
ALL = os.path.join(SOURCE, 'data', 'numeng-all.pos')
COUNT = 36
TIMEOUT = 300

passed = failed = 0


def check(name, ok, why=''):
    global passed, failed
    if ok:
        passed += 1
        print('PASS %s' % name, flush=True)
    else:
        failed += 1
        print('FAIL %s: %s' % (name, why), flush=True)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT, **kwargs)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Cluster:
    """A dask-scheduler and dask-worker processes on 127.0.0.1, ended (by their ids) on close."""

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.address = 'tcp://127.0.0.1:%d' % self.port
        self.processes = []
        self.start(['dask-scheduler', '--host', '127.0.0.1', '--port', str(self.port), '--no-dashboard',
                    '--no-show'], 'scheduler')

    def start(self, args, name, env=None):
        log = open(os.path.join(self.folder, name + '.log'), 'w')
        p = subprocess.Popen([PYTHON, '-m', 'distributed.cli.' + ('dask_scheduler' if args[0] == 'dask-scheduler'
                                                                  else 'dask_worker')] + args[1:],
                             stdout=log, stderr=subprocess.STDOUT, env=env or os.environ.copy(),
                             start_new_session=True)
        self.processes.append(p)
        return p

    def worker(self, name, nanny=True, env=None):
        args = ['dask-worker', self.address, '--host', '127.0.0.1', '--nthreads', '1', '--no-dashboard',
                '--name', name, '--death-timeout', '60']
        if not nanny:
            args.append('--no-nanny')
        return self.start(args, name, env)

    def client(self):
        from distributed import Client
        return Client(self.address, timeout=60)

    def wait_for(self, workers):
        with self.client() as c:
            c.wait_for_workers(workers, timeout=120)

    def transitions(self):
        with self.client() as c:
            return c.run_on_scheduler(lambda dask_scheduler: dask_scheduler.transition_counter)

    def busy(self):
        with self.client() as c:
            return c.run_on_scheduler(
                lambda dask_scheduler: sum(len(ws.processing) for ws in dask_scheduler.workers.values()))

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.processes):
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def finish(p):
    """The rest of a process's standard output and its standard error, once it has ended (read
    through the same buffered files that a readline() before read from)."""
    errors = []
    reader = threading.Thread(target=lambda: errors.append(p.stderr.read()))
    reader.start()
    rest = p.stdout.read()
    p.wait(timeout=TIMEOUT)
    reader.join(timeout=60)
    return rest, ''.join(errors)


def same(name, batch_args, cluster_args):
    """glyphon-cluster with cluster_args prints what glyphon-batch with batch_args prints."""
    want = run([BATCH] + batch_args)
    got = run([CLUSTER, '--quiet'] + cluster_args + batch_args)
    ok = want.returncode == 0 and got.returncode == 0 and got.stdout == want.stdout and want.stdout
    why = 'status %d/%d, %d/%d bytes; stderr: %s' % (want.returncode, got.returncode, len(want.stdout),
                                                     len(got.stdout), got.stderr[-600:])
    check(name, ok, why)


def main():
    try:
        import distributed  # noqa: F401
        import dask  # noqa: F401
    except ImportError:
        print('cluster: skipped: Dask is missing (Debian: apt-get install python3-dask python3-distributed)')
        print('cluster: 0 passed, 0 failed')
        return 0
    for program in (BATCH, STREAM, CLUSTER):
        if not os.path.exists(program):
            print('FAIL %s is not built' % program)
            print('cluster: 0 passed, 1 failed')
            return 1
    folder = tempfile.mkdtemp(prefix='glyphon-cluster-test-')
    images = os.path.join(folder, 'pad.img')
    made = run([STREAM, '--uji', os.path.join(SOURCE, 'tests', 'pad', 'data', 'pad-strokes'), '-o', images,
                '--labels', images + '.labels', '--extents', images + '.ext'])
    if made.returncode != 0:
        print('FAIL glyphon-stream: ' + made.stdout + made.stderr)
        print('cluster: 0 passed, 1 failed')
        return 1
    cut = open(images, 'rb').read()[:COUNT * 1800]
    open(images, 'wb').write(cut)
    for ext in ('.labels', '.ext'):
        lines = open(images + ext).read().splitlines()[:COUNT]
        open(images + ext, 'w').write(''.join(line + '\n' for line in lines))
    described = ['--samples', SAMPLES, '--images', images, '--seed', '7', '--energies']
    accurate = ['--accurate', '--samples', ALL, '--images', images, '--extents', images + '.ext', '--labels',
                images + '.labels', '--seed', '7']

    # A LocalCluster of 3 processes, small chunks so that they finish in any order.
    same('local 3: the described run', described, ['--local', '3', '--chunk', '4'])
    same('local 3: --accurate with the case rule', accurate, ['--local', '3', '--chunk', '5'])
    same('local 3: --plain', ['--samples', SAMPLES, '--images', images, '--seed', '9', '--plain'],
         ['--local', '3', '--chunk', '7'])

    cluster = Cluster(folder)
    try:
        cluster.worker('w1')
        cluster.worker('w2')
        cluster.wait_for(2)
        scheduler = ['--scheduler', cluster.address]
        same('dask-scheduler and 2 dask-workers: the described run', described, scheduler + ['--chunk', '3'])
        same('dask-scheduler and 2 dask-workers: --accurate with the case rule', accurate,
             scheduler + ['--chunk', '6'])

        # glyphon.cluster.read_stream from Python: the readings of one Recogniser over the stream.
        import glyphon
        import glyphon.cluster
        with cluster.client() as client:
            got = glyphon.cluster.read_stream(images, client, samples=SAMPLES, seed=5, blocks=1, chunk=5)
            whole = glyphon.Recogniser(SAMPLES, seed=5, blocks=1).read_chunk(open(images, 'rb').read())
            check('read_stream gives the readings in stream order', got == whole and len(got) == COUNT,
                  '%d readings' % len(got))
            got = glyphon.cluster.read_stream(images, client, samples=ALL, seed=7, accurate=True, chunk=6)
            whole = glyphon.Recogniser(ALL, seed=7, accurate=True).read_chunk(open(images, 'rb').read())
            check('read_stream with accurate=True: the vote and shortlist of the parameter file', got == whole,
                  '%d readings' % len(got))
            # An error raised on a worker reaches the client as itself, with its one line.
            f = client.submit(glyphon.Recogniser, b'not a sample file')
            e = f.exception(timeout=60)
            check('an error on a worker arrives as glyphon.SampleFileError with its line',
                  type(e) is glyphon.SampleFileError and str(e).startswith('bad sample file (bytes): ')
                  and '\n' not in str(e),
                  '%s %r' % (type(e), str(e)))

        # The seed from the clock: told on standard error, and the run is glyphon-batch's with it.
        free = run([CLUSTER, '--quiet', '--scheduler', cluster.address, '--samples', SAMPLES, '--images', images])
        told = re.match(r'seed: (\d+)\n', free.stderr)
        if told:
            want = run([BATCH, '--samples', SAMPLES, '--images', images, '--seed', told.group(1)])
            ok = want.stdout == free.stdout and free.returncode == 0
        else:
            ok = False
        check('without --seed: "seed: N" on standard error, and glyphon-batch --seed N\'s output', ok,
              free.stderr[-300:])

        # Files the run refuses: glyphon-batch's line and status, and not one task sent.
        bad = os.path.join(folder, 'bad.pos')
        with open(SAMPLES, 'rb') as f:
            open(bad, 'wb').write(f.read()[:1000])
        png = os.path.join(folder, 'picture.img')
        open(png, 'wb').write(b'\x89PNG\r\n\x1a\n' + bytes(3000))
        short = os.path.join(folder, 'short.img')
        open(short, 'wb').write(bytes(100))
        lone = os.path.join(folder, 'lone.pos')
        open(lone, 'wb').write(open(SAMPLES, 'rb').read())
        # Whole blocks that end at an unsound record: --accurate, which reads every block, refuses it.
        unsound = os.path.join(folder, 'unsound.pos')
        open(unsound, 'wb').write(open(ALL, 'rb').read()[:700000])
        open(os.path.join(folder, 'unsound.params'), 'wb').write(open(ALL[:-4] + '.params', 'rb').read())
        refusals = [
            ('a missing sample file', ['--samples', os.path.join(folder, 'none.pos'), '--images', images]),
            ('a sample file cut short', ['--samples', bad, '--images', images]),
            ('an image stream as sample file', ['--samples', images, '--images', images]),
            ('a missing image stream', ['--samples', SAMPLES, '--images', os.path.join(folder, 'none.img')]),
            ('a picture as image stream', ['--samples', SAMPLES, '--images', png]),
            ('a stream of less than one image', ['--samples', SAMPLES, '--images', short]),
            ('no parameter file for --vote auto', ['--samples', lone, '--images', images, '--vote', 'auto']),
            ('more blocks than the file has', ['--samples', SAMPLES, '--images', images, '--prototypes', '2']),
            ('--accurate with blocks that end at an unsound record', ['--accurate', '--samples', unsound,
                                                                      '--images', images]),
        ]
        for name, args in refusals:
            before = cluster.transitions()
            want = run([BATCH, '--seed', '1'] + args)
            got = run([CLUSTER, '--quiet', '--scheduler', cluster.address, '--seed', '1'] + args)
            after = cluster.transitions()
            line = want.stdout.replace('glyphon-batch:', 'glyphon-cluster:')
            check('refused on the client: ' + name,
                  got.returncode == want.returncode == 255 and got.stdout == line and line.count('\n') == 1
                  and before == after,
                  'status %d/%d, %r / %r, transitions %s -> %s' % (want.returncode, got.returncode, want.stdout,
                                                                   got.stdout, before, after))

        # A worker killed mid-run: its chunks are read again elsewhere, the output unchanged.
        victim = cluster.worker('victim', nanny=False)
        cluster.wait_for(3)
        args = [CLUSTER, '--quiet', '--scheduler', cluster.address, '--chunk', '1'] + accurate
        p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = p.stdout.readline()          # the run is under way
        # ... and the victim is reading a chunk of it.
        deadline = time.monotonic() + 60
        holding = 0
        while not holding and time.monotonic() < deadline:
            with cluster.client() as c:
                holding = c.run_on_scheduler(lambda dask_scheduler: sum(
                    len(ws.processing) for ws in dask_scheduler.workers.values() if ws.name == 'victim'))
        os.kill(victim.pid, signal.SIGKILL)
        rest, err = finish(p)
        want = run([BATCH] + accurate)
        check('a worker killed mid-run: the output unchanged',
              p.returncode == 0 and first + rest == want.stdout and victim.poll() is not None and holding > 0,
              'status %s, the victim held %d tasks; %s' % (p.returncode, holding, err[-500:]))

        # Ctrl+C: status 130, and soon no worker is busy with the run.
        p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        p.stdout.readline()
        p.send_signal(signal.SIGINT)
        finish(p)
        deadline = time.monotonic() + 30
        busy = cluster.busy()
        while busy and time.monotonic() < deadline:
            time.sleep(0.5)
            busy = cluster.busy()
        check('Ctrl+C: status 130 and no worker left busy', p.returncode == 130 and busy == 0,
              'status %s, %s tasks processing' % (p.returncode, busy))

        # The progress line: on a terminal only, and not with --quiet.
        def stderr_of(extra, terminal):
            if not terminal:
                return run([CLUSTER, '--scheduler', cluster.address] + extra + described).stderr
            leader, follower = pty.openpty()
            q = subprocess.Popen([CLUSTER, '--scheduler', cluster.address, '--chunk', '4'] + extra + described,
                                 stdout=subprocess.DEVNULL, stderr=follower)
            os.close(follower)
            text = b''
            while True:
                try:
                    got = os.read(leader, 4096)
                except OSError:
                    break
                if not got:
                    break
                text += got
            q.wait(timeout=TIMEOUT)
            os.close(leader)
            return text.decode()
        shown = stderr_of([], True)
        check('a progress line on a terminal', re.search(r'\r%d of %d images, [0-9.]+ images/s, \d+:\d\d left'
                                                         % (COUNT, COUNT), shown) is not None, repr(shown[-300:]))
        check('no progress line with --quiet or off a terminal',
              'images/s' not in stderr_of(['--quiet'], True) and 'images/s' not in stderr_of([], False), '')

        # A worker of another glyphon version: one line naming it, nothing read.
        fake = os.path.join(folder, 'old')
        os.makedirs(os.path.join(fake, 'glyphon'))
        open(os.path.join(fake, 'glyphon', '__init__.py'), 'w').write("__version__ = '0.9'\n")
        env = dict(os.environ, PYTHONPATH=fake)
        cluster.worker('old', env=env)
        cluster.wait_for(3)   # w1, w2 and this one (the victim is gone)
        got = run([CLUSTER, '--quiet', '--scheduler', cluster.address] + described)
        check('a worker of another version: one line, status 255',
              got.returncode == 255 and re.fullmatch(
                  r'glyphon-cluster: worker tcp://127\.0\.0\.1:\d+ has glyphon 0\.9, this client %s: install the same '
                  r'version on every machine\n' % re.escape(glyphon.__version__), got.stdout) is not None,
              repr(got.stdout) + got.stderr[-300:])
    except Exception:     # noqa: BLE001 - a broken harness is a failure, not a crash
        check('the cluster checks ran to their end', False, traceback.format_exc()[-1500:])
    finally:
        cluster.close()
    print('cluster: %d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    status = main()
    # The summary stays the last line: no interpreter shutdown after it (Dask's clients can leave
    # a pending future's complaint for the garbage collector).
    sys.stdout.flush()
    sys.stderr.flush()
    os._exit(status)
