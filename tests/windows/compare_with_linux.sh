#!/usr/bin/env bash
# The Windows program imports a history made by the Linux build and writes the
# same new file as the Linux build's import of that history: every table of
# message.2.db holds the same rows in the same order (time texts compared
# without their millisecond suffix, which counts up during a run), and the two
# summaries agree line by line.
#
#   compare_with_linux.sh LINUX_PROGRAM WINDOWS_PROGRAM WINE_RUN WORK_DIR
set -euo pipefail
linux=$1
windows=$2
wine_run=$3
work=$4
export LEDGERLINE_PASSPHRASE="parity test passphrase"
export LC_ALL=C.UTF-8
if [ ! -x "$linux" ]; then
  echo "FAIL: no Linux build of the program at $linux (build it first: cmake --build build)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
# Spaces and characters beyond ASCII in the directory the Windows program gets.
linux_dir=$work/linux
windows_name="windows user Ünïcödé 目录"
windows_dir=$work/$windows_name

# The Linux build makes the history and imports it.
"$linux" demo --dir "$linux_dir" --messages 3000 --seed 11 >"$work/linux.txt" 2>"$work/linux-progress.txt"

# The same old file with its ledger emptied, so that nothing counts as done.
mkdir -p "$windows_dir"
cp "$linux_dir/message.db" "$windows_dir/message.db"
keyed() { printf "PRAGMA key = '%s';\n%s\n" "$LEDGERLINE_PASSPHRASE" "$2" | sqlcipher -batch "$1"; }
keyed "$windows_dir/message.db" "DELETE FROM export_info;" >/dev/null

# The Windows program makes message.2.db from its bundled schema and imports.
# The module's diagnostic lines (OutputDebugString) go to the log as well.
export WINEDEBUG=${WINEDEBUG:--all,+debugstr}
status=0
(cd "$work" && "$wine_run" "$windows" import --user-dir "$windows_name" --user u1000) >"$work/windows.txt" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: the Windows program exited with $status"
  cat "$work/windows.txt"
  exit 1
fi

# Table by table.
no_millis() { sed 's/\([0-9][0-9]:[0-9][0-9]:[0-9][0-9]\)\.[0-9][0-9][0-9]/\1/g'; }
tables=$(keyed "$linux_dir/message.2.db" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;" |
         grep -v '^ok$' || true)
[ -n "$tables" ] || { echo "FAIL: no tables in the Linux build's message.2.db"; exit 1; }
failed=0
compared=0
for table in $tables; do
  query=".mode insert \"$table\"
SELECT * FROM \"$table\" ORDER BY rowid;"
  keyed "$linux_dir/message.2.db" "$query" | no_millis >"$work/linux.$table.sql"
  keyed "$windows_dir/message.2.db" "$query" | no_millis >"$work/windows.$table.sql"
  rows=$(grep -c '^INSERT' "$work/linux.$table.sql" || true)
  if cmp -s "$work/linux.$table.sql" "$work/windows.$table.sql"; then
    echo "same   $table ($rows rows)"
  else
    echo "DIFFER $table ($rows rows on Linux, $(grep -c '^INSERT' "$work/windows.$table.sql" || true) on Windows)"
    diff "$work/linux.$table.sql" "$work/windows.$table.sql" | head -5
    failed=1
  fi
  compared=$((compared + rows))
done

# The summaries: the table lines and the count line (the timing line aside;
# a Windows program ends its lines with CR LF).
summary() { tr -d '\r' <"$1" | sed -n '/^table  *state/,/^42 tables:/p'; }
if ! diff <(summary "$work/linux.txt") <(summary "$work/windows.txt"); then
  echo "FAIL: the summaries differ"
  failed=1
fi
if [ "$compared" -lt 3000 ]; then
  echo "FAIL: only $compared rows compared"
  failed=1
fi
if [ $failed -eq 0 ]; then
  echo "ok: the Windows import equals the Linux import ($compared rows)"
else
  echo "The Windows program's output:"
  tr -d '\r' <"$work/windows.txt"
fi
exit $failed
