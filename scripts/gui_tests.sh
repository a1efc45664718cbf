#!/usr/bin/env bash
# Runs the GUI tests of BUILD_DIR (default build) under Xvfb in up to STREAMS (default: the
# number of cores, at most 2) streams side by side. Tests that click through the real pointer
# disturb each other on one display, so each stream has an X server of its own and runs one test
# at a time; the streams take the next test from a shared queue, which keeps them equally busy.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

# One stream (run by the script itself under its X server): takes test numbers from the queue
# until it is empty.
if [ "${1:-}" = --stream ]; then
  log=$WORK/log.$2
  : >"$log"
  while :; do
    n=$(flock "$WORK/lock" sh -c 'head -n 1 "$1"; sed -i 1d "$1"' _ "$WORK/queue")
    [ -n "$n" ] || exit 0
    if ! ctest --test-dir "$BUILD" -I "$n,$n" --output-on-failure >"$WORK/out.$n" 2>&1; then
      echo "$n" >>"$WORK/failed"
      cat "$WORK/out.$n" >>"$log"
    fi
    grep -h "Test *#$n:" "$WORK/out.$n" >>"$log" || true
  done
fi

build=${1:-build}
streams=${2:-$(nproc)}
if [ "$streams" -gt 2 ]; then streams=2; fi
if [ "$streams" -lt 2 ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" -L gui --output-on-failure
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ctest --test-dir "$build" -L gui -N | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p' >"$work/queue"
total=$(wc -l <"$work/queue")
: >"$work/failed"

# The first display number from $1 up that no X server holds.
free_display() {
  local n=$1
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo "$n"
}


first=$(free_display 99)
second=$(free_display $((first + 1)))
start=$SECONDS
WORK=$work BUILD=$build xvfb-run -n "$first" -s "-screen 0 1920x1080x24" bash "$self" --stream 1 &
one=$!
WORK=$work BUILD=$build xvfb-run -n "$second" -s "-screen 0 1920x1080x24" bash "$self" --stream 2 &
two=$!
status=0
wait "$one" || status=1
wait "$two" || status=1

cat "$work/log.1" "$work/log.2"
failed=$(wc -l <"$work/failed")
echo "gui tests: $((total - failed)) of $total passed in two streams, $((SECONDS - start)) s"
if [ "$failed" -gt 0 ]; then
  echo "gui tests failed:"
  for n in $(sort -n "$work/failed"); do grep -h "Test *#$n:" "$work/out.$n" || echo "  #$n"; done
  exit 1
fi
exit "$status"
