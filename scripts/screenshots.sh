#!/usr/bin/env bash
# Builds, runs the unit and GUI tests with VELLISAR_SCREENSHOTS=build/screenshots (tests that
# make pictures for people write their PNGs there), then starts the bundle under Xvfb and
# captures its window: the splash, the main menu, the rules in English and Russian, a table.
set -euo pipefail
cd "$(dirname "$0")/.."

# Under Xvfb: starts the bundle on the data directory $home/data and waits for its window;
# sets pid and geometry ("x y width height").
start_bundle() {
  local out=$1 info
  XDG_DATA_HOME="$home/data" HOME="$home" build/bundle/vellisar >>"$out/bundle.log" 2>&1 &
  pid=$!
  geometry=""
  for _ in $(seq 1 400); do
    info=$(xwininfo -name vellisar 2>/dev/null || true)
    if grep -q "IsViewable" <<<"$info"; then
      geometry=$(awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                      /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}' <<<"$info")
      return 0
    fi
    sleep 0.025
  done
  echo "screenshots: the bundle showed no window" >&2
  kill "$pid" 2>/dev/null || true
  return 1
}

stop_bundle() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# A click at (x, y) of the bundle's window.
click_at() {
  local wx wy
  read -r wx wy _ <<<"$geometry"
  xdotool mousemove $((wx + $1)) $((wy + $2)) click 1
}

shot() {
  # shellcheck disable=SC2086
  build/tools/capture_screen "$1" $geometry
}

# Captures the splash, the main menu, the rules from the menu's help button and a new game's
# table, then the rules again with the language set to Russian. The clicks are at the places
# of the menu's buttons in the window's first size (1280 x 720).
capture_bundle() {
  local out=$1
  home=$(mktemp -d)
  start_bundle "$out" || return 1
  # The window appears with its first frame, on the splash; the splash is gone about 1.5 s later.
  sleep 0.3
  shot "$out/bundle-splash-1280x720.png"
  sleep 2.5
  shot "$out/bundle-first-page-1280x720.png"
  click_at 606 508
  sleep 1.5
  shot "$out/bundle-rules-en-1280x720.png"
  xdotool key Escape
  sleep 1
  click_at 640 281
  sleep 4
  shot "$out/bundle-table-1280x720.png"
  stop_bundle
  local file
  file=$(find "$home/data" -name settings.json | head -n 1)
  if [ -n "$file" ]; then
    python3 - "$file" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    values = json.load(f)
values["set_language"] = "russian"
values.pop("game_state", None)  # no Continue: the menu's buttons stay where they were
with open(path, "w") as f:
    json.dump(values, f)
PY
    start_bundle "$out" || return 1
    sleep 3
    click_at 606 508
    sleep 1.5
    shot "$out/bundle-rules-ru-1280x720.png"
    stop_bundle
  fi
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
bash scripts/gui_tests.sh build
xvfb-run -a -s "-screen 0 1920x1080x24" bash scripts/screenshots.sh --capture-bundle "$out"
echo "screenshots: written to $out"
ls "$out"
