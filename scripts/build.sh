#!/usr/bin/env bash
# Configures and builds the bundle into build/ (build/bundle/vellisar and its lib/ and data/).
set -euo pipefail
cd "$(dirname "$0")/.."
# The warnings-as-errors flag only when it is asked for (scripts/test.sh reads the warnings that
# every compile keeps beside its object instead): scripts/run.sh and scripts/test.sh configure
# alike, so neither recompiles what the other built.
werror=()
if [ -n "${VELLISAR_WERROR:-}" ]; then werror=(-DVELLISAR_WERROR="$VELLISAR_WERROR"); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${werror[@]}"
cmake --build build
