#!/usr/bin/env bash
# CI as a fresh machine sees it: a minimal Debian 12 root (debootstrap --variant=minbase bookworm),
# a clone of this repository under $HOME inside it (/root/glyphon) with the shared folder beside
# it (/root/shared, a copy), and `bash scripts/test.sh` run there on two cores. Needs root,
# debootstrap and Debian's mirror.
#
#   bash scripts/ci-in-root.sh [REF]     # REF: what to clone (default HEAD, committed work only)
#
#   CORES=0,1        the cores for taskset (default 0,1)
#   COMMAND=...      what to run in the clone instead (default: bash scripts/test.sh; e.g.
#                    COMMAND="bash scripts/run.sh" for the first command of a new user)
#   GLYPHON_SHARED   the shared folder to copy (default ../shared)
#   KEEP_ROOT=1      keep the root afterwards (its path is printed)
#   ROOT_CACHE       where the minimal root is kept between runs (default /var/cache/glyphon-tests,
#                    the package test's cache; only the first run fetches it)
#
# The log goes to ci-in-root.log in the working folder; the last lines say the wall time of the
# whole run and of every stage ("== ..." headers of test.sh, timed here).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:-HEAD}
cores=${CORES:-0,1}
shared=$(cd "${GLYPHON_SHARED:-$here/../shared}" && pwd)
cache=${ROOT_CACHE:-/var/cache/glyphon-tests}
log=$PWD/ci-in-root.log
[ "$(id -u)" -eq 0 ] || { echo "ci-in-root.sh: run as root (debootstrap, chroot, mounts)"; exit 2; }
command -v debootstrap >/dev/null || { echo "ci-in-root.sh: needs debootstrap (apt-get install debootstrap)"; exit 2; }

minbase=$cache/bookworm-minbase
if [ ! -e "$minbase/.glyphon-ready" ]; then
  rm -rf "$minbase.partial" "$minbase"
  mkdir -p "$cache"
  debootstrap --variant=minbase bookworm "$minbase.partial" http://deb.debian.org/debian >/dev/null
  touch "$minbase.partial/.glyphon-ready"
  mv "$minbase.partial" "$minbase"
fi

work=$(mktemp -d /var/tmp/glyphon-ci-XXXXXX)
root=$work/root
cleanup() {
  # The mounts lived in a mount namespace of their own and went with it; remove the root only
  # when nothing is mounted under it any more (never follow a mount into the machine's /dev).
  if [ "${KEEP_ROOT:-0}" = 1 ] || grep -q " $root/" /proc/mounts; then
    echo "root kept: $root"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
cp -a "$minbase" "$root"
rm -f "$root/.glyphon-ready"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q --no-hardlinks "$here" "$root/root/glyphon"
git -C "$root/root/glyphon" checkout -q "$(git -C "$here" rev-parse "$ref")"
cp -a "$shared" "$root/root/shared"

echo "ci-in-root: $(git -C "$here" rev-parse --short "$ref") in $root, cores $cores; machine: $(uptime)" | tee "$log"
start=$(date +%s)
set +e
ROOT=$root CORES=$cores COMMAND=${COMMAND:-bash scripts/test.sh} unshare --mount --propagation private bash -c '
  set -e
  # The root a mount point of its own, as a machine'"'"'s / is: the package test'"'"'s own
  # unshare --mount inside it makes / private, which a plain folder refuses.
  mount --bind "$ROOT" "$ROOT"
  mount -t proc proc "$ROOT/proc"
  mount --rbind /sys "$ROOT/sys"; mount --make-rslave "$ROOT/sys"
  mount --rbind /dev "$ROOT/dev"; mount --make-rslave "$ROOT/dev"
  mount -t tmpfs tmpfs "$ROOT/tmp"
  exec taskset -c "$CORES" chroot "$ROOT" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    bash -c "cd /root/glyphon && $COMMAND"' 2>&1 |
  while IFS= read -r line; do printf '%(%s)T %s\n' -1 "$line"; done >>"$log"
status=${PIPESTATUS[0]}
set -e
end=$(date +%s)

# Each stage's time: from the end of the one before (the first: from test.sh's first "== "
# header, install-deps.sh's time coming before it) to its line "STAGE: N passed, M failed".
awk -v start="$start" -v end="$end" '
  first == "" && /^[0-9]+ == / { first = $1; printf "time: install-deps %d s\n", first - start; prev = first }
  first != "" && /^[0-9]+ [a-z0-9-]+: [0-9]+ passed, [0-9]+ failed$/ {
    name = $2; sub(/:$/, "", name); printf "time: %s %d s\n", name, $1 - prev; prev = $1
  }
  END { if (first != "") printf "time: closing %d s\n", end - prev }' "$log" | tee -a "$log"
echo "ci-in-root: status $status, total $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s; machine: $(uptime)" | tee -a "$log"
grep -E '^[0-9]+ [a-z-]+: [0-9]+ passed, [0-9]+ failed|^[0-9]+ tests: ' "$log" | cut -d' ' -f2- || true
exit "$status"
