#!/usr/bin/env bash
# The Linux side of the file exchange, with Debian's sqlcipher (the codec of
# the Linux build), keyed with the passphrase alone as the Linux build keys:
#   sqlcipher-linux.sh write FILE   make FILE from fixture-data.sql
#   sqlcipher-linux.sh check FILE   run fixture-check.sql on FILE and compare
#                                   with fixture-expected.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=$1
file=$2
# 24 bytes, as the client's passphrase; the Windows test keys with the same.
passphrase='ledgerline-test-pass-24b'

run() {
  { echo "PRAGMA key = '$passphrase';"; cat "$1"; } | sqlcipher -bail -batch "$file"
}

case $command in
  write)
    mkdir -p "$(dirname "$file")"
    rm -f "$file"
    run "$here/fixture-data.sql"
    run "$here/fixture-check.sql" | diff - "$here/fixture-expected.txt"
    echo "written by $(sqlcipher -version | head -1): $file"
    ;;
  check)
    [ -f "$file" ] || { echo "no file $file" >&2; exit 1; }
    if run "$here/fixture-check.sql" | diff - "$here/fixture-expected.txt"; then
      echo "read with $(sqlcipher -version | head -1): $file"
    else
      echo "FAIL: $file does not read back as written" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: sqlcipher-linux.sh write|check FILE" >&2
    exit 2
    ;;
esac
