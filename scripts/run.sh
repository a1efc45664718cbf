#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display, starting under Xvfb"
  exec xvfb-run -a build/bundle/vellisar "$@"
fi
exec build/bundle/vellisar "$@"
