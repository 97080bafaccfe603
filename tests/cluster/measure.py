"""Figures of glyphon-cluster against glyphon-batch --jobs N on the same cores (docs/cluster.md).
Not a test: it times, and says what it measured.

    GLYPHON_BUILD=build PYTHONPATH=build/python/module /usr/bin/python3 tests/cluster/measure.py \\
        --images STREAM --samples data/numeng-all.pos --accurate --cores 2-14 --workers 1,4,8,13

For each N: glyphon-batch --jobs N pinned to the first N of the cores (taskset), then a
LocalCluster of N processes pinned the same way (its start-up timed apart), read_stream over the
stream, and the output of both compared byte for byte. Then, at the largest N, the run for
several chunk sizes: the cluster's wall time over batch's gives its overhead per image."""
import argparse
import os
import subprocess
import sys
import time

import glyphon
import glyphon.cluster


def cores_of(text):
    out = []
    for part in text.split(','):
        a, _, b = part.partition('-')
        out += list(range(int(a), int(b or a) + 1))
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--images', required=True)
    p.add_argument('--samples', required=True)
    p.add_argument('--accurate', action='store_true')
    p.add_argument('--cores', default='2-14')
    p.add_argument('--workers', default='1,4,8,13')
    p.add_argument('--chunks', default='1,4,16,64')
    p.add_argument('--seed', type=int, default=7)
    p.add_argument('--task-rate', type=int, default=0,
                   help='only time N empty tasks on a LocalCluster of the --workers\' last N processes')
    args = p.parse_args()
    build = os.environ.get('GLYPHON_BUILD', 'build')
    batch = os.path.join(build, 'glyphon-batch')
    cores = cores_of(args.cores)
    stream = open(args.images, 'rb').read()
    images = len(stream) // 1800
    options = ['--samples', args.samples, '--images', args.images, '--seed', str(args.seed)]
    if args.accurate:
        options.append('--accurate')
    print('uptime:', subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip())
    print('%d images, %s%s' % (images, args.samples, ' --accurate' if args.accurate else ''))
    from dask.distributed import Client, LocalCluster
    workers = [int(n) for n in args.workers.split(',')]
    if args.task_rate:
        n = workers[-1]
        os.sched_setaffinity(0, cores[:n])
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=None,
                          silence_logs=40) as cluster, Client(cluster) as client:
            client.wait_for_workers(n)
            client.gather(client.map(abs, range(-100, 0)))          # warm
            t = time.monotonic()
            client.gather(client.map(abs, range(args.task_rate), pure=False))
            seconds = time.monotonic() - t
        print('%d empty tasks on %d workers: %.2f s, %.0f tasks/s, %.2f ms a task' % (
            args.task_rate, n, seconds, args.task_rate / seconds, 1000 * seconds / args.task_rate))
        return

    def cluster_run(n, chunk):
        pinned = ','.join(str(c) for c in cores[:n])
        os.sched_setaffinity(0, cores[:n])      # the client and its worker processes
        t0 = time.monotonic()
        cluster = LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=None,
                               silence_logs=40)
        client = Client(cluster)
        client.wait_for_workers(n)
        t1 = time.monotonic()
        readings = glyphon.cluster.read_stream(stream, client, samples=args.samples, seed=args.seed,
                                               accurate=args.accurate, blocks=0 if args.accurate else 1,
                                               chunk=chunk)
        t2 = time.monotonic()
        client.close()
        cluster.close()
        os.sched_setaffinity(0, cores)
        return t1 - t0, t2 - t1, glyphon.batch_lines(readings), pinned

    for n in workers:
        pinned = ','.join(str(c) for c in cores[:n])
        t = time.monotonic()
        want = subprocess.run(['taskset', '-c', pinned, batch, '--jobs', str(n)] + options,
                              capture_output=True, text=True)
        batch_seconds = time.monotonic() - t
        start, run, text, _ = cluster_run(n, None)
        print('N=%2d  batch --jobs %2d %7.2f s   cluster: start-up %5.2f s, run %7.2f s  (%.2fx)  same: %s'
              % (n, n, batch_seconds, start, run, run / batch_seconds, text == want.stdout))
        sys.stdout.flush()
    n = workers[-1]
    pinned = ','.join(str(c) for c in cores[:n])
    t = time.monotonic()
    want = subprocess.run(['taskset', '-c', pinned, batch, '--jobs', str(n)] + options, capture_output=True,
                          text=True)
    batch_seconds = time.monotonic() - t
    for chunk in [int(c) for c in args.chunks.split(',')]:
        start, run, text, _ = cluster_run(n, chunk)
        print('N=%2d chunk %3d: run %7.2f s, batch %7.2f s: overhead %+.2f ms an image  same: %s'
              % (n, chunk, run, batch_seconds, 1000 * (run - batch_seconds) / images, text == want.stdout))
        sys.stdout.flush()
    print('uptime:', subprocess.run(['uptime'], capture_output=True, text=True).stdout.strip())


if __name__ == '__main__':
    main()
