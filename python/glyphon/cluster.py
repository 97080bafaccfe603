"""glyphon-batch's run on a Dask cluster, the same output byte for byte.

    glyphon-cluster --local 8 --samples data/numeng.pos --images input/numeng.1 --seed 7
    glyphon-cluster --scheduler tcp://10.0.0.1:8786 --accurate --images forms.img --seed 7

or from Python:

    from dask.distributed import Client
    import glyphon.cluster
    with Client('tcp://10.0.0.1:8786') as client:
        readings = glyphon.cluster.read_stream('forms.img', client, samples='data/numeng-all.pos',
                                               seed=7, accurate=True)

The stream is cut into chunks of images. A first pass on the workers thins every image and
counts the generator draws its matching takes (no matching); from those counts the client knows
the generator's state at every chunk's first image, which is where a run of glyphon-batch over
the whole stream has it. The reading pass then reads each chunk from its state, wherever and in
whatever order, and the client puts the readings back in stream order. The sample file travels
once to every worker (its bytes, in a worker plugin), and every worker thread makes one
Recogniser from it and keeps it. A task whose worker dies is read again elsewhere by Dask, from
the same state: the answers cannot change.
"""
import argparse
import logging
import math
import os
import sys
import tempfile
import time
import uuid

import glyphon
from glyphon import _work

__all__ = ['read_stream', 'check_versions', 'VersionMismatch', 'main']

IMAGE_BYTES = glyphon.image_bytes


class VersionMismatch(RuntimeError):
    """A worker whose glyphon is not the client's version (or has none): its one line says
    which worker and which versions."""


# ------------------------------------------------------------------------------------------
# The workers' version.

def _probe_version():
    """Run on a worker: its glyphon's version, or why it has none. Sent by value (it must run
    where glyphon cannot be imported too)."""
    try:
        import glyphon as installed
    except Exception as e:        # noqa: BLE001 - any failure to import is the answer
        return None, '%s: %s' % (type(e).__name__, e)
    return getattr(installed, '__version__', None), getattr(installed, '__file__', '?')


def check_versions(client):
    """Raises VersionMismatch unless every worker of the client's cluster imports glyphon of
    this client's version. Returns the number of workers."""
    import cloudpickle
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    try:
        answers = client.run(_probe_version)
    finally:
        cloudpickle.unregister_pickle_by_value(sys.modules[__name__])
    if not answers:
        raise VersionMismatch('glyphon-cluster: the cluster has no worker')
    for worker in sorted(answers):
        version, where = answers[worker]
        if version is None:
            raise VersionMismatch('glyphon-cluster: worker %s cannot import glyphon (%s): install glyphon %s '
                                  'there' % (worker, where, glyphon.__version__))
        if version != glyphon.__version__:
            raise VersionMismatch('glyphon-cluster: worker %s has glyphon %s, this client %s: install the '
                                  'same version on every machine' % (worker, version, glyphon.__version__))
    return len(answers)


# ------------------------------------------------------------------------------------------
# The run on the cluster.

def _stream_bytes(images):
    if isinstance(images, (bytes, bytearray, memoryview)):
        return bytes(images)
    with open(images, 'rb') as f:
        return f.read()


class _Run:
    """One run: the settings checked on the client, the plugin on the workers, the two passes.
    readings() yields each chunk's readings in stream order as they come."""

    def __init__(self, stream, client, samples, settings, params, relative_sizes, energies, chunk,
                 progress):
        self.client = client
        self.stream = stream
        self.settings = settings
        self.energies = energies
        self.relative_sizes = relative_sizes
        self.progress = progress
        self.futures = []
        self.plugin_registered = False
        self.images = len(stream) // IMAGE_BYTES
        # What the run refuses is refused here, before any task is sent: a Recogniser made on
        # the client from the same files says so with the line glyphon-batch prints.
        local = glyphon.Recogniser(samples, params=params, **settings)
        self.blocks = local.blocks_matched
        del local
        self.samples_bytes = _stream_bytes(samples)
        self.params_bytes = None if params is None else _stream_bytes(params)
        check_versions(client)
        threads = sum(client.nthreads().values()) or 1
        # Chunks: a few per worker thread, so that they come free evenly, but not so small that
        # the overhead of a task shows.
        self.chunk = chunk or max(1, min(64, math.ceil(self.images / (4 * threads))))
        self.run_id = 'glyphon-%s' % uuid.uuid4().hex

    def chunks(self):
        return [(first, min(self.images, first + self.chunk)) for first in range(0, self.images, self.chunk)]

    def readings(self):
        from distributed import as_completed
        client = self.client
        plugin = _work.SamplesPlugin(self.run_id, self.samples_bytes, self.settings, self.params_bytes)
        client.register_worker_plugin(plugin, name=self.run_id)
        self.plugin_registered = True
        pieces = self.chunks()
        data = [self.stream[a * IMAGE_BYTES:b * IMAGE_BYTES] for a, b in pieces]
        # First pass: every chunk's images' input points and draws, hence every chunk's position
        # (its first image, the images with ink before it, the draws they take).
        self.futures = [client.submit(_work.survey_chunk, self.run_id, d, pure=False,
                                      key='%s-survey-%d' % (self.run_id, k)) for k, d in enumerate(data)]
        surveys = client.gather(self.futures)
        self.futures = []
        positions, number, draws = [], 0, 0
        for (a, _), (points, chunk_draws) in zip(pieces, surveys):
            positions.append((a, number, draws))
            number += sum(1 for p in points if p)
            draws += sum(chunk_draws)
        processed = number
        # Second pass: the readings, gathered in any order and given out in stream order.
        futures = {}
        for k, ((a, b), d) in enumerate(zip(pieces, data)):
            sizes = None if self.relative_sizes is None else list(self.relative_sizes[a:b])
            f = client.submit(_work.read_chunk, self.run_id, d, positions[k], sizes, self.energies,
                              pure=False, key='%s-read-%d' % (self.run_id, k))
            futures[f] = k
        self.futures = list(futures)
        del data
        done, next_chunk, read = {}, 0, 0
        started = time.monotonic()
        for f in as_completed(self.futures):
            k = futures[f]
            # A chunk's failure waits for its turn: the chunks before it are given out first,
            # as glyphon-batch prints every image before the failing one.
            try:
                done[k] = f.result()
            except Exception as e:      # noqa: BLE001 - raised in stream order below
                done[k] = e
            f.release()
            while next_chunk in done:
                got = done.pop(next_chunk)
                if isinstance(got, Exception):
                    raise got
                read += sum(1 for r in got if r.read)
                next_chunk += 1
                yield got
                if self.progress:
                    self.progress(pieces[next_chunk - 1][1], self.images, read, processed,
                                  time.monotonic() - started)
        self.futures = []

    def close(self):
        """Cancels what is still to do and takes the plugin off the workers."""
        if self.futures:
            try:
                self.client.cancel(self.futures, force=True)
            except Exception:      # noqa: BLE001 - the cluster may be gone already
                pass
            self.futures = []
        if self.plugin_registered:
            try:
                self.client.unregister_worker_plugin(self.run_id)
            except Exception:      # noqa: BLE001
                pass
            self.plugin_registered = False


def read_stream(images, client, *, samples, seed, accurate=False, blocks=0, vote=None, shortlist=None,
                params=None, relative_sizes=None, energies=False, chunk=None):
    """The readings of a stream on the client's Dask cluster, in stream order: those of
    glyphon.Recogniser(samples, seed=seed, ...).read_chunk(stream), that is those of
    glyphon-batch --seed SEED over the whole stream: one Reading per image (read False for an
    image without ink, which glyphon-batch skips); glyphon.batch_lines(readings) prints them.

    images: the stream's path or bytes (1800 bytes an image). samples: a sample file's path or
    bytes; params: a parameter file's (with accurate=True and a path, the one beside it). seed:
    0 to 2**32 - 1 (fixed here: workers have no clock of their own). blocks, vote, shortlist,
    accurate as for Recogniser; relative_sizes: one per image, for the case rule; energies:
    whether readings carry every matched candidate's energies. chunk: images a task reads
    (default: a few chunks per worker thread, at most 64 images).

    Raises glyphon.SampleFileError or ParameterFileError on the client, before any task, for
    files the run refuses; VersionMismatch for a worker without this glyphon; a worker's
    glyphon.ReadError as itself."""
    stream = _stream_bytes(images)
    if accurate and params is None and not isinstance(samples, (bytes, bytearray, memoryview)):
        params = glyphon.parameter_file(os.fspath(samples))
    settings = {'seed': seed, 'blocks': blocks, 'vote': vote, 'shortlist': shortlist, 'accurate': accurate}
    run = _Run(stream, client, samples, settings, params, relative_sizes, energies, chunk, None)
    try:
        return [r for got in run.readings() for r in got]
    finally:
        run.close()


# ------------------------------------------------------------------------------------------
# The program.

class _Fatal(Exception):
    """A line the program prints on standard output before it ends with status 255."""


def _find_data(relative):
    """Where glyphon-batch finds a shipped file: relative to the working folder, else beside the
    program or under <program folder>/../share/glyphon."""
    if os.path.isabs(relative) or os.path.exists(relative):
        return relative
    folder = os.path.dirname(os.path.realpath(sys.argv[0])) if sys.argv and sys.argv[0] else ''
    candidates = [os.path.join(folder, relative), os.path.join(folder, '..', 'share', 'glyphon', relative)]
    # python3 -m glyphon.cluster: beside the package's prefix (PREFIX/lib/python3/... -> PREFIX/share).
    package = os.path.dirname(os.path.abspath(glyphon.__file__))
    parts = package.split(os.sep)
    if 'lib' in parts:
        prefix = os.sep.join(parts[:len(parts) - parts[::-1].index('lib') - 1]) or os.sep
        candidates.append(os.path.join(prefix, 'share', 'glyphon', relative))
    for candidate in candidates:
        if os.path.exists(candidate):
            return candidate
    return relative


def _count_or_auto(lo, hi, zero):
    def check(text):
        if text == 'auto':
            return text
        try:
            n = int(text)
        except ValueError:
            n = None
        if n is not None and str(n) == text and (lo <= n <= hi or (zero and n == 0)):
            return text
        raise argparse.ArgumentTypeError('%sa count from %d to %d, or auto' % ('0 or ' if zero else '', lo, hi))
    return check


def _prototypes(text):
    try:
        n = int(text)
    except ValueError:
        n = None
    if text == 'all' or (n is not None and str(n) == text and 1 <= n <= 64):
        return text
    raise argparse.ArgumentTypeError('a count from 1 to 64, or all')


def _seed(text):
    try:
        n = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError('not an integer') from None
    if not 0 <= n <= 4294967295:
        raise argparse.ArgumentTypeError('%d not in [0 - 4294967295]' % n)
    return n


def _positive(text):
    try:
        n = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError('not a number') from None
    if not n > 0 or not math.isfinite(n):
        raise argparse.ArgumentTypeError('not a positive number')
    return n


def _workers(text):
    try:
        n = int(text)
    except ValueError:
        n = 0
    if not 1 <= n <= 1024:
        raise argparse.ArgumentTypeError('a count from 1 to 1024')
    return n


def _parser():
    p = argparse.ArgumentParser(
        prog='glyphon-cluster',
        description='glyphon-batch\'s run on a Dask cluster: recognises a stream of 120 x 120 one-bit images '
                    'and prints exactly what glyphon-batch prints for the same files and options, whatever '
                    'the cluster, the chunk size and the order in which chunks finish.',
        epilog='The cluster: --scheduler ADDRESS (dask-scheduler on one machine, dask-worker on each, '
               'glyphon of the same version installed everywhere) or --local N (N worker processes on '
               'this machine; the default is one per core). Without --seed the seed is taken from '
               'the clock here and told on standard error ("seed: N"), as glyphon-batch does. Exit '
               'status: 0; 255 after a fatal error (one line on standard output); 2 for a bad option; '
               '130 when interrupted. See docs/cluster.md.')
    p.add_argument('--samples', help='sample file (default data/numeng.pos; with --accurate data/numeng-all.pos)')
    p.add_argument('--images', help='image stream (1800 bytes an image; default input/numeng.1)')
    p.add_argument('--seed', type=_seed, help='seed of the random presentation order (default: clock)')
    p.add_argument('--prototypes', type=_prototypes,
                   help='blocks of 62 samples matched per image (1 to 64, or all; default 1, with a vote or '
                        'shortlist every block)')
    p.add_argument('--vote', type=_count_or_auto(1, 64 * 62, False), help='K best candidates vote (or auto)')
    p.add_argument('--shortlist', type=_count_or_auto(3, 62, True),
                   help='two stages: only the N best characters of the first 4 blocks matched further (0, or auto)')
    p.add_argument('--extents', help='each image\'s ink extent before scaling (glyphon-stream --extents)')
    p.add_argument('--writer-size', type=_positive, help='the writer\'s median ink size (default: of the extents)')
    p.add_argument('--accurate', action='store_true',
                   help='data/numeng-all.pos, every block, the parameter file\'s shortlist and vote, the case '
                        'rule with --extents')
    p.add_argument('--energies', action='store_true', help='also print the nine energies of every candidate')
    p.add_argument('--labels', help='true character of each stream image, one a line: scores')
    p.add_argument('--plain', action='store_true', help='print exactly what the window program prints')
    where = p.add_mutually_exclusive_group()
    where.add_argument('--scheduler', metavar='ADDRESS', help='the scheduler of a running cluster (tcp://HOST:8786)')
    where.add_argument('--local', metavar='N', type=_workers, help='a cluster of N worker processes on this machine')
    p.add_argument('--chunk', metavar='N', type=_workers,
                   help='images a task reads (default: a few tasks per worker thread, at most 64)')
    p.add_argument('--quiet', action='store_true', help='no progress line on standard error')
    p.add_argument('--version', action='store_true', help='the version of glyphon here, and where it is')
    return p


def _read_labels(path):
    try:
        with open(path, 'rb') as f:
            text = f.read()
    except OSError:
        raise _Fatal('cannot open file %s\n' % path) from None
    truth = []
    lines = text.split(b'\n')
    if lines and lines[-1] == b'':
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith(b'\r'):
            line = line[:-1]
        if not line:
            truth.append(None)
        elif len(line) == 1 and chr(line[0]) in glyphon.characters:
            truth.append(chr(line[0]))
        else:
            shown = line[:20].decode('latin-1')
            raise _Fatal('bad labels file %s: line %d is "%s", not one character of 0-9, A-Z, a-z\n'
                         % (path, number, shown))
    return truth


def _read_extents(path):
    try:
        with open(path, 'rb') as f:
            text = f.read().decode('latin-1')
    except OSError:
        raise _Fatal('cannot open file %s\n' % path) from None
    extents = []
    lines = text.split('\n')
    if lines and lines[-1] == '':
        lines.pop()
    for number, line in enumerate(lines, 1):
        if line.endswith('\r'):
            line = line[:-1]
        if line == '-':
            extents.append(None)
            continue
        fields = line.split()
        try:
            width, height = (float(v) for v in fields)
            ok = len(fields) == 2 and all(math.isfinite(v) and v >= 0 for v in (width, height))
        except ValueError:
            ok = False
        if not ok:
            raise _Fatal('bad extents file %s: line %d is "%s", not a width and a height (or -)\n'
                         % (path, number, line[:30]))
        extents.append((width, height))
    return extents


def _picture_format(data):
    if data.startswith(b'\x89PNG\r\n\x1a\n'):
        return 'PNG'
    if data.startswith(b'\xff\xd8\xff'):
        return 'JPEG'
    if data.startswith(b'GIF87a') or data.startswith(b'GIF89a'):
        return 'GIF'
    return None


def _folded(c):
    if c in '0oO':
        return 'O'
    return c.upper() if 'a' <= c <= 'z' else c


def _progress_line(done_images, images, read, processed, seconds):
    rate = read / seconds if seconds > 0 else 0.0
    left = (processed - read) / rate if rate > 0 else 0.0
    sys.stderr.write('\r%d of %d images, %.1f images/s, %d:%02d left  ' % (done_images, images, rate,
                                                                         int(left) // 60, int(left) % 60))
    sys.stderr.flush()


class _WriteError(Exception):
    """Standard output cannot be written (a full disk, a closed pipe)."""


def _write(text):
    try:
        sys.stdout.write(text)
    except OSError as e:
        raise _WriteError(os.strerror(e.errno) if e.errno else str(e)) from None


def _flush():
    try:
        sys.stdout.flush()
    except OSError as e:
        raise _WriteError(os.strerror(e.errno) if e.errno else str(e)) from None


def _run(args):
    name = 'glyphon-cluster'
    samples = args.samples
    if samples is None:
        samples = _find_data('data/numeng-all.pos' if args.accurate else 'data/numeng.pos')
    images = args.images if args.images is not None else _find_data('input/numeng.1')
    vote, shortlist = args.vote, args.shortlist
    if args.accurate:
        vote = vote or 'auto'
        shortlist = shortlist or 'auto'
    if args.plain and (args.energies or args.labels):
        raise _Usage('--plain excludes %s' % ('--energies' if args.energies else '--labels'))
    if args.writer_size is not None and args.extents is None:
        raise _Usage('--writer-size requires --extents')
    truth = _read_labels(args.labels) if args.labels else []
    deciding = vote is not None or shortlist is not None
    params = None
    if vote == 'auto' or shortlist == 'auto' or args.extents:
        params = glyphon.parameter_file(samples)
    prototypes = args.prototypes or '1'
    blocks = 0 if prototypes == 'all' or (deciding and args.prototypes is None) else int(prototypes)
    # The decision parameters first (as glyphon-batch reads them first), then the samples: a
    # Recogniser made here from the same files refuses what the run would refuse, with
    # glyphon-batch's line, before anything is sent to the cluster.
    pv = ps = None
    if params is not None:
        try:
            decided = glyphon.Recogniser(samples, blocks=blocks, params=params, accurate=True)
        except glyphon.ParameterFileError as e:
            raise _Fatal('%s: %s\n' % (name, e)) from None
        except (glyphon.SampleFileError, ValueError) as e:
            raise _Fatal('%s\n' % e) from None
        pv, ps = decided.vote, decided.shortlist
        del decided
    settings = {
        'seed': 0,
        'blocks': blocks,
        'vote': None if vote is None else (pv if vote == 'auto' else int(vote)),
        'shortlist': None if shortlist is None else (ps if shortlist == 'auto' else int(shortlist)),
    }
    try:
        local = glyphon.Recogniser(samples, params=params, **settings)
    except (glyphon.SampleFileError, ValueError) as e:
        raise _Fatal('%s\n' % e) from None
    # A set whose whole blocks end at an unsound record: told, and refused by --accurate, which
    # is to read every drawing.
    warning = local.warning.rstrip('\n')
    if warning and args.accurate:
        raise _Fatal('%s: --accurate reads every block, and the %s\n' % (name, warning[len('warning: '):]))
    if warning:
        sys.stderr.write('%s: %s\n' % (name, warning))
    if local.records < 62:
        sys.stderr.write("%s: sample file %s holds %d record%s: characters from '%s' on are never matched\n"
                         % (name, samples, local.records, '' if local.records == 1 else 's',
                            glyphon.characters[local.records]))
    try:
        with open(images, 'rb') as f:
            stream = f.read()
    except OSError:
        raise _Fatal('cannot open file %s\n' % images) from None
    picture = _picture_format(stream)
    if picture:
        raise _Fatal('%s: %s is a %s picture, not an image stream (glyphon-stream makes one from pictures)\n'
                     % (name, images, picture))
    if len(stream) < IMAGE_BYTES:
        raise _Fatal('%s: %s holds %d bytes, less than one image of %d bytes\n' % (name, images, len(stream),
                                                                                    IMAGE_BYTES))
    count = len(stream) // IMAGE_BYTES
    if truth and len(truth) != count:
        sys.stderr.write('%s: labels file %s has %d lines, the stream %d images\n' % (name, args.labels, len(truth),
                                                                                     count))
    relative = None
    if args.extents:
        extents = _read_extents(args.extents)
        if len(extents) != count:
            raise _Fatal('%s: extents file %s has %d lines, the stream %d images\n' % (name, args.extents,
                                                                                       len(extents), count))
        median = args.writer_size or 0
        if median <= 0:
            sizes = sorted(local.ink_size(w, h) for w, h in (e for e in extents if e is not None))
            if sizes:
                half = len(sizes) // 2
                median = sizes[half] if len(sizes) % 2 == 1 else (sizes[half - 1] + sizes[half]) / 2
        relative = [local.ink_size(*e) / median if e is not None and median > 0 else 0.0 for e in extents]
    del local
    # The seed is fixed here, on the client: a worker has no clock of its own.
    if args.seed is not None:
        seed = args.seed
    else:
        seed = int(time.time()) & 0xffffffff
        sys.stderr.write('seed: %d\n' % seed)
        sys.stderr.flush()
    settings['seed'] = seed

    from dask.distributed import Client, LocalCluster
    cluster = None
    client = None
    run = None
    scratch = None
    show = not args.quiet and sys.stderr.isatty()
    try:
        if args.scheduler:
            client = Client(args.scheduler, timeout=60)
        else:
            workers = args.local or len(os.sched_getaffinity(0))
            # The workers' scratch folder of this run alone, removed with it.
            scratch = tempfile.TemporaryDirectory(prefix='glyphon-cluster-')
            cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None, silence_logs=logging.CRITICAL,
                                   local_directory=scratch.name)
            client = Client(cluster)
        try:
            run = _Run(stream, client, samples, settings, params, relative, args.energies, args.chunk,
                       _progress_line if show else None)
        except glyphon.SampleFileError as e:
            raise _Fatal('%s\n' % e) from None
        except VersionMismatch as e:
            raise _Fatal('%s\n' % e) from None
        number = 0
        scored = top1 = top3 = folded1 = folded3 = 0
        try:
            for got in run.readings():
                for r in got:
                    if not r.read:
                        continue
                    _write(glyphon.batch_lines(r, energies=args.energies, plain=args.plain))
                    number += 1
                    s = r.stream_index
                    if s < len(truth) and truth[s] is not None:
                        want = truth[s]
                        scored += 1
                        top1 += r.best[0] == want
                        top3 += want in r.best
                        folded1 += _folded(r.best[0]) == _folded(want)
                        folded3 += any(_folded(c) == _folded(want) for c in r.best)
                _flush()
        except glyphon.ReadError as e:
            _write(glyphon.batch_lines(getattr(e, 'readings', []), energies=args.energies, plain=args.plain))
            raise _Fatal('%s\n' % e) from None
        if show:
            sys.stderr.write('\n')
        if args.labels:
            def percent(part, whole):
                return 100.0 * part / whole if whole > 0 else 0.0
            _write('accuracy: %d images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n'
                   % (scored, percent(top1, scored), percent(top3, scored), percent(folded1, scored),
                      percent(folded3, scored)))
            _write('skipped: %d images\n' % (count - number))
    finally:
        if run is not None:
            run.close()
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
        if scratch is not None:
            scratch.cleanup()
    return 0


class _Usage(Exception):
    """A bad combination of options: status 2."""


def main(argv=None):
    """glyphon-cluster: see --help."""
    parser = _parser()
    args = parser.parse_args(argv)
    if args.version:
        print('glyphon-cluster %s (%s)' % (glyphon.__version__, os.path.dirname(glyphon.__file__)))
        return 0
    try:
        import dask.distributed  # noqa: F401
    except ImportError:
        sys.stderr.write('glyphon-cluster: needs Dask (Debian: apt-get install python3-dask python3-distributed)\n')
        return 255
    try:
        status = _run(args)
        _flush()
    except _Usage as e:
        parser.print_usage(sys.stderr)
        sys.stderr.write('glyphon-cluster: error: %s\n' % e)
        return 2
    except _Fatal as e:
        try:
            sys.stdout.write(str(e))
            sys.stdout.flush()
        except OSError:
            sys.stderr.write(str(e))
        return 255
    except KeyboardInterrupt:
        sys.stderr.write('\nglyphon-cluster: interrupted\n')
        return 130
    except _WriteError as e:
        sys.stderr.write('glyphon-cluster: cannot write standard output: %s\n' % e)
        return 255
    except Exception as e:        # noqa: BLE001 - a worker's failure: its one line
        line = str(e).strip().splitlines()[0] if str(e).strip() else type(e).__name__
        sys.stdout.write('glyphon-cluster: %s\n' % line)
        sys.stdout.flush()
        return 255
    return status


if __name__ == '__main__':
    from glyphon.cluster import main as _main
    sys.exit(_main())
