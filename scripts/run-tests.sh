#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a release
# build, and a build under AddressSanitizer and UndefinedBehaviorSanitizer;
# then cross-builds the Windows folder and runs its tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# ccache, when the machine has it, spares recompiling what did not change.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build -j2
(cd build && ctest --output-on-failure -j2)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLEDGERLINE_SANITIZE=ON -DLEDGERLINE_BENCH=OFF "${launcher[@]}"
cmake --build build-sanitize -j2
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j2)

# Then the Windows folder, cross-built and tested under wine (one prefix and
# one Xvfb display for the whole run).
scripts/run-windows-tests.sh
