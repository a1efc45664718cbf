#!/usr/bin/env bash
# Builds, runs the unit and GUI tests with VELLISAR_SCREENSHOTS=build/screenshots (tests that
# make pictures for people write their PNGs there), then starts the bundle under Xvfb and
# captures its window: the splash and, once it has faded, the first page.
set -euo pipefail
cd "$(dirname "$0")/.."

# Under Xvfb: starts the bundle with an empty data directory and captures its window.
capture_bundle() {
  local out=$1
  local home
  home=$(mktemp -d)
  XDG_DATA_HOME="$home/data" HOME="$home" build/bundle/vellisar >"$out/bundle.log" 2>&1 &
  local pid=$!
  local geometry="" info
  for _ in $(seq 1 400); do
    info=$(xwininfo -name vellisar 2>/dev/null || true)
    if grep -q "IsViewable" <<<"$info"; then
      geometry=$(awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' <<<"$info")
      break
    fi
    sleep 0.025
  done
  if [ -z "$geometry" ]; then
    echo "screenshots: the bundle showed no window" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  # The window appears with its first frame, on the splash; the splash is gone about 1.5 s later.
  sleep 0.3
  # shellcheck disable=SC2086
  build/tools/capture_screen "$out/bundle-splash-1280x720.png" $geometry
  sleep 2.5
  # shellcheck disable=SC2086
  build/tools/capture_screen "$out/bundle-first-page-1280x720.png" $geometry
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}

if [ "${1:-}" = "--capture-bundle" ]; then
  capture_bundle "$2"
  exit
fi

bash scripts/install_deps.sh
bash scripts/build.sh
out="$PWD/build/screenshots"
rm -rf "$out"
mkdir -p "$out"
export VELLISAR_SCREENSHOTS="$out"
ctest --test-dir build -L unit --output-on-failure -j 4
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build -L gui --output-on-failure
xvfb-run -a -s "-screen 0 1920x1080x24" bash scripts/screenshots.sh --capture-bundle "$out"
echo "screenshots: written to $out"
ls "$out"
