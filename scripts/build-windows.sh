#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows folder into
# build-windows/ with Debian's mingw-w64 (posix threads): the database
# driver's sources are fetched (pinned, integrity-checked) while configuring;
# build-windows/bin/ then holds ledgerline.exe, ledgerline.dll, llhost.dll and
# sqlite3.dll, with the compiler's runtime linked in. The Windows tests are
# built too (scripts/run-windows-tests.sh runs them under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "${launcher[@]}" \
  -DLEDGERLINE_LINUX_PROGRAM="$PWD/build/cli/ledgerline"
cmake --build build-windows -j2
echo "The Windows folder: build-windows/bin ($(cd build-windows/bin && ls | tr '\n' ' '))"
