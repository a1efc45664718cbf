#!/usr/bin/env bash
# Installs what is missing, builds (failing on any warning), and runs every test: the headless
# unit tests, the GUI tests under Xvfb (scripts/gui_tests.sh: two streams, each on an X server of
# its own), then the unit tests and the GUI tests again under AddressSanitizer and UBSan (skip
# those with VELLISAR_SKIP_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=$(nproc)

bash scripts/build.sh
# Warnings fail the tests as -Werror would. The build keeps each object's warnings beside it
# (scripts/keep_warnings.sh), so the flags stay those of scripts/run.sh's build and neither script
# recompiles what the other built; the objects of an earlier build are checked too.
warned=$(comm -12 \
  <(cd build && find . -name '*.warnings' | sed 's|^\./||; s|\.warnings$||' | sort) \
  <(ninja -C build -t targets all | sed 's/: [^:]*$//' | sort))
if [ -n "$warned" ]; then
  for object in $warned; do cat "build/$object.warnings"; done
  echo "test: the build has warnings (in $(echo "$warned" | wc -l) objects)" >&2
  exit 1
fi
ctest --test-dir build -L unit --output-on-failure -j "$jobs"
bash scripts/gui_tests.sh build

if [ "${VELLISAR_SKIP_SANITIZE:-0}" != 1 ]; then
  # Only the test programs (and the bundle the launcher's GUI tests start): the benchmarks and
  # the tools add build time, not checks.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLISAR_WERROR=ON \
    -DVELLISAR_SANITIZE=address,undefined -DVELLISAR_BUILD_BENCH=OFF
  cmake --build build-asan --target \
    base_tests game_tests players_tests l10n_tests platform_tests app_tests launcher_tests \
    engine2d_tests table_tests online_tests launcher_plugin_tests toolkit_tests rule_space_test \
    gui_test_programs
  # Under the sanitizers gcc does not turn coroutine hand-overs into tail calls, so a match
  # whose seats all answer at once nests deeply; give those runs a large stack.
  (
    ulimit -s 524288 2>/dev/null || ulimit -s "$(ulimit -Hs)" || true
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan -L unit --output-on-failure -j "$jobs"
    # Without leak checks: GLib and GTK keep what they allocate for the life of the process and
    # leave it to the exit, which the leak checker reports as leaks.
    ASAN_OPTIONS=detect_leaks=0 bash scripts/gui_tests.sh build-asan
  )
fi
