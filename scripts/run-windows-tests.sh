#!/usr/bin/env bash
# Installs what is missing, cross-builds the Windows folder and runs its tests
# under wine (CTest through tests/windows-harness). The wine prefix and the
# Xvfb display are made once for the run and ended after it.
#
# With scripts/build-windows.sh present, that script builds build-windows/
# (the whole Windows folder with its tests); without it, only the database
# driver and its tests are built, in build-driver/.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
scripts/install-windows-deps.sh

if [ -x scripts/build-windows.sh ]; then
  build=build-windows
  scripts/build-windows.sh
else
  build=build-driver
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S tests/windows-harness -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}"
  cmake --build "$build" -j2
fi
built=$SECONDS
echo "Windows build: $((built - start)) s"

# A fresh prefix for this run; the session fixture makes it before the first test.
session_state=$build/windows-session
prefix=$build/wineprefix
if [ -f "$session_state/xvfb.pid" ]; then
  tests/windows-harness/session.sh stop "$session_state" "$prefix"
fi
rm -rf "$prefix"

status=0
(cd "$build" && ctest --output-on-failure -j2) || status=$?
echo "Windows tests: $((SECONDS - built)) s (build and tests: $((SECONDS - start)) s)"
exit $status
