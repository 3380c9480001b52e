#!/usr/bin/env bash
# Installs what is missing, builds, and imports a generated sample user directory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
./build/cli/ledgerline demo "$@"
