#!/usr/bin/env bash
# scripts/compare-builds.sh on pairs of programs: it passes two identical builds and fails, with
# the reason, a program that fails, one that prints nothing, and one whose energies differ.
#   bash compare_builds_test.sh GLYPHON_BATCH
set -uo pipefail
batch=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The same program with the last digit of its first energy line changed.
cat > "$work/altered" <<END
#!/usr/bin/env bash
"$batch" "\$@" | sed '2s/[0-9]\$/x/'
END
chmod +x "$work/altered"

failed=0
expect() {   # expect STATUS MESSAGE PROGRAM_A PROGRAM_B
  local want=$1 message=$2 out status
  out=$(bash "$root/scripts/compare-builds.sh" "$3" "$4" 2>&1); status=$?
  if [ "$status" -ne "$want" ] || [[ "$out" != *"$message"* ]]; then
    echo "FAIL $3 $4: status $status, wanted $want; output: $out"; failed=1
  else
    echo "ok   $3 $4: $out"
  fi
}
expect 0 "builds agree" "$batch" "$batch"
expect 1 "/bin/false ends with status 1" /bin/false /bin/false
expect 1 "/bin/false ends with status 1" "$batch" /bin/false
expect 1 "/bin/true prints no result" /bin/true /bin/true
expect 1 "/bin/true prints no result" "$batch" /bin/true
expect 1 "builds disagree" "$batch" "$work/altered"
exit $failed
