#!/bin/bash
# glyphon-cluster on real Dask clusters on 127.0.0.1 (a LocalCluster of 3 processes, a
# dask-scheduler with dask-worker processes) against glyphon-batch, and its faults: a killed
# worker, refused files, a worker of another version, Ctrl+C (tests/cluster/cluster_test.py).
# Skipped, with one line saying so, when Dask is not installed. The last line is
# "cluster: N passed, M failed"; the status is 0 when nothing failed.
#
#     bash tests/cluster/run.sh            # the build in build/
#     GLYPHON_BUILD=build-asan bash tests/cluster/run.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${GLYPHON_BUILD:-$repo/build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "cluster: no build folder ${GLYPHON_BUILD:-build}"; echo "cluster: 0 passed, 1 failed"; exit 1; }
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# Bounded: the checks end within 15 minutes whatever happens on the cluster.
GLYPHON_BUILD=$build GLYPHON_SOURCE=$repo PYTHONPATH=$build/python/module PYTHONDONTWRITEBYTECODE=1 \
  timeout -k 10 900 "$python" "$here/cluster_test.py"
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "FAIL the cluster checks did not end within 900 s"
  echo "cluster: 0 passed, 1 failed"
fi
exit "$status"
