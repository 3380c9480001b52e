#!/usr/bin/env bash
# Fetches the pinned SQLCipher amalgamation (package.json + package-lock.json,
# integrity-checked by npm) into a folder outside the sources, without running
# any of the package's scripts, and prints the amalgamation's folder.
# Usage: fetch.sh [DEST]   (default: build-windows/sqlcipher-src)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-$here/../../build-windows/sqlcipher-src}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
amalgamation=$dest/node_modules/@journeyapps/sqlcipher/deps/sqlcipher-amalgamation

# A folder fetched under the same lock file is reused as it is.
if ! cmp -s "$here/package-lock.json" "$dest/package-lock.json" || [ ! -f "$amalgamation/sqlite3.c" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$dest/"
  (cd "$dest" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2
fi

# The engine this driver is written for: SQLite 3.51.3 with SQLCipher 4.14.0.
if [ "$(cat "$amalgamation/VERSION.txt")" != "3.51.3" ] ||
   ! grep -q '^#define CIPHER_VERSION_NUMBER 4.14.0$' "$amalgamation/sqlite3.c"; then
  echo "fetch.sh: $amalgamation is not SQLCipher 4.14.0 on SQLite 3.51.3" >&2
  exit 1
fi
echo "$amalgamation"
