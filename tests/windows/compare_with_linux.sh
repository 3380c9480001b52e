#!/usr/bin/env bash
# The Windows program imports a history made by the Linux build and writes the
# same new file as the Linux build's import of that history, on every pair of
# encodings (old file and new file each UTF-8 or UTF-16): every table of
# message.2.db holds the same rows in the same order (time texts compared
# without their millisecond suffix, which counts up during a run), and the two
# summaries agree line by line. The history is the demo's, which holds every
# kind of value the import transforms or hands on.
#
#   compare_with_linux.sh LINUX_PROGRAM WINDOWS_PROGRAM WINE_RUN WORK_DIR
set -euo pipefail
linux=$1
windows=$2
wine_run=$3
work=$4
schema_dir=$(cd "$(dirname "$0")/../../schema/new" && pwd)
export LEDGERLINE_PASSPHRASE="parity test passphrase"
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all,+debugstr}
if [ ! -x "$linux" ]; then
  echo "FAIL: no Linux build of the program at $linux (build it first: cmake --build build)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
keyed() { printf "PRAGMA key = '%s';\n%s\n" "$LEDGERLINE_PASSPHRASE" "$2" | sqlcipher -batch "$1"; }
no_millis() { sed 's/\([0-9][0-9]:[0-9][0-9]:[0-9][0-9]\)\.[0-9][0-9][0-9]/\1/g'; }
# The table lines and the count line of a summary (the timing line aside; a
# Windows program ends its lines with CR LF).
summary() { tr -d '\r' <"$1" | sed -n '/^table  *state/,/^42 tables:/p'; }

# The Linux build makes one history per encoding (both its files in it).
for encoding in utf8 utf16; do
  "$linux" demo --dir "$work/made-$encoding" --messages 3000 --seed 11 --encoding "$encoding" \
    >"$work/made-$encoding.txt" 2>&1
done

# A user directory for one pair: the old file of the history made in OLD with
# its ledger emptied (nothing counts as done), and for a UTF-8 new file an
# empty message.2.db made from the bundled schema in UTF-8 (the programs make
# a UTF-16 one themselves when there is none).
prepare() {
  local dir=$1 old=$2 new=$3
  mkdir -p "$dir"
  cp "$work/made-$old/message.db" "$dir/message.db"
  keyed "$dir/message.db" "DELETE FROM export_info;" >/dev/null
  if [ "$new" = utf8 ]; then
    cat "$schema_dir"/*.sql | sed "s/pragma encoding = 'UTF-16le';/pragma encoding = 'UTF-8';/" >"$work/new-utf8.sql"
    keyed "$dir/message.2.db" "$(cat "$work/new-utf8.sql")" >/dev/null
  fi
}

# The encoding a file keeps its texts in, as SQLite names it.
encoding_of() { keyed "$1" "PRAGMA encoding;" | grep -v '^ok$'; }

failed=0
for pair in utf8:utf8 utf8:utf16 utf16:utf8 utf16:utf16; do
  old=${pair%:*}
  new=${pair#*:}
  echo "== old file $old, new file $new"
  # Spaces and characters beyond ASCII in the directory the Windows program gets.
  linux_dir=$work/linux-$old-$new
  windows_name="windows $old $new Ünïcödé 目录"
  windows_dir=$work/$windows_name
  prepare "$linux_dir" "$old" "$new"
  prepare "$windows_dir" "$old" "$new"

  status=0
  "$linux" import --user-dir "$linux_dir" --user u1000 >"$linux_dir.txt" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL: the Linux program exited with $status"
    cat "$linux_dir.txt"
    failed=1
    continue
  fi
  # The module's diagnostic lines (OutputDebugString) go to the log as well.
  (cd "$work" && "$wine_run" "$windows" import --user-dir "$windows_name" --user u1000) >"$windows_dir.txt" 2>&1 ||
    status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL: the Windows program exited with $status"
    tr -d '\r' <"$windows_dir.txt"
    failed=1
    continue
  fi

  want_old=$([ "$old" = utf8 ] && echo UTF-8 || echo UTF-16le)
  want_new=$([ "$new" = utf8 ] && echo UTF-8 || echo UTF-16le)
  for file in "$linux_dir/message.db:$want_old" "$linux_dir/message.2.db:$want_new" \
              "$windows_dir/message.2.db:$want_new"; do
    found=$(encoding_of "${file%:*}")
    if [ "$found" != "${file##*:}" ]; then
      echo "FAIL: ${file%:*} is $found, not ${file##*:}"
      failed=1
    fi
  done

  # Table by table: each file dumped in one keyed open (each open derives the
  # key, which takes long enough to matter four times over).
  tables=$(keyed "$linux_dir/message.2.db" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;" |
           grep -v '^ok$' || true)
  [ -n "$tables" ] || { echo "FAIL: no tables in the Linux build's message.2.db"; failed=1; continue; }
  script=""
  for table in $tables; do
    script+=".mode insert \"$table\"
SELECT * FROM \"$table\" ORDER BY rowid;
"
  done
  keyed "$linux_dir/message.2.db" "$script" | no_millis >"$linux_dir.sql"
  keyed "$windows_dir/message.2.db" "$script" | no_millis >"$windows_dir.sql"
  rows_of() { grep -E "^INSERT INTO \"?$2\"? VALUES" "$1" || true; }
  compared=0
  for table in $tables; do
    rows=$(rows_of "$linux_dir.sql" "$table" | wc -l)
    if [ "$(rows_of "$linux_dir.sql" "$table" | md5sum)" = "$(rows_of "$windows_dir.sql" "$table" | md5sum)" ]; then
      echo "same   $table ($rows rows)"
    else
      echo "DIFFER $table ($rows rows on Linux, $(rows_of "$windows_dir.sql" "$table" | wc -l) on Windows)"
      diff <(rows_of "$linux_dir.sql" "$table") <(rows_of "$windows_dir.sql" "$table") | head -5
      failed=1
    fi
    compared=$((compared + rows))
  done
  # The whole dumps too: a value spanning lines is compared there.
  if ! cmp -s "$linux_dir.sql" "$windows_dir.sql"; then
    echo "FAIL: the dumps of the two new files differ"
    failed=1
  fi

  if ! diff <(summary "$linux_dir.txt") <(summary "$windows_dir.txt"); then
    echo "FAIL: the summaries differ"
    failed=1
  fi
  if [ "$compared" -lt 3000 ]; then
    echo "FAIL: only $compared rows compared"
    failed=1
  fi
  echo "compared $compared rows"
done

if [ $failed -eq 0 ]; then
  echo "ok: the Windows import equals the Linux import on every pair of encodings"
fi
exit $failed
