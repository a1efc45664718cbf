#!/usr/bin/env bash
# Configures and builds the bundle into build/ (build/bundle/vellisar and its lib/ and data/).
set -euo pipefail
cd "$(dirname "$0")/.."
# The warnings flag only when it is asked for: a build after scripts/test.sh keeps its setting
# instead of reconfiguring and so recompiling everything.
werror=()
if [ -n "${VELLISAR_WERROR:-}" ]; then werror=(-DVELLISAR_WERROR="$VELLISAR_WERROR"); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${werror[@]}"
cmake --build build
