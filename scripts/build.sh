#!/usr/bin/env bash
# Configures and builds the bundle into build/ (build/bundle/vellisar and its lib/ and data/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLISAR_WERROR="${VELLISAR_WERROR:-OFF}"
cmake --build build
