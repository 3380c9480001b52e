#!/usr/bin/env bash
# The Windows program under wine against the Linux program on the same
# history, end to end: the Linux build makes a sample history (`demo`), its
# ledger is emptied, and each program imports a fresh copy of message.db into
# a new directory (creating message.2.db itself, as on a user's first run),
# timed from the program's start to its exit. Runs take turns, so that the
# machine's other work weighs on every program alike; the fastest run of each
# counts. Prints one table and the ratio of each Windows folder to Linux.
#
#   scripts/bench-windows.sh [--messages N] [--repeat R] [--seed S]
#                            [--windows-bin DIR]... [--linux PATH]
#                            [--wine-run PATH] [--dir DIR]
#
# --messages is the history's rows in all (the demo's count, default
# 100000); --windows-bin names a Windows folder (build-windows/bin by
# default; give it more than once to measure several builds side by side);
# --wine-run is the wine wrapper of the Windows build (its prefix and Xvfb
# session). A session that is not running is started and ended again.
# Needs the Linux build (build/cli/ledgerline), the Windows build and
# Debian's sqlcipher.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

messages=100000
repeat=1
seed=20240501
windows_bins=()
linux=$root/build/cli/ledgerline
wine_run=$root/build-windows/windows-harness/wine-run
work=
while [ $# -gt 0 ]; do
  case $1 in
    --messages) messages=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --windows-bin) windows_bins+=("$(cd "$2" && pwd)"); shift 2 ;;
    --linux) linux=$(realpath "$2"); shift 2 ;;
    --wine-run) wine_run=$(realpath "$2"); shift 2 ;;
    --dir) work=$2; shift 2 ;;
    *)
      echo "usage: scripts/bench-windows.sh [--messages N] [--repeat R] [--seed S] [--windows-bin DIR]..." \
        "[--linux PATH] [--wine-run PATH] [--dir DIR]" >&2
      exit 2
      ;;
  esac
done
[ ${#windows_bins[@]} -gt 0 ] || windows_bins=("$root/build-windows/bin")
for needed in "$linux" "$wine_run"; do
  [ -x "$needed" ] || { echo "bench-windows.sh: $needed is missing (build it first)" >&2; exit 1; }
done
for bin in "${windows_bins[@]}"; do
  [ -f "$bin/ledgerline.exe" ] || { echo "bench-windows.sh: no ledgerline.exe in $bin" >&2; exit 1; }
done
command -v sqlcipher >/dev/null || { echo "bench-windows.sh: sqlcipher is missing" >&2; exit 1; }

# The wine session of the Windows build: used when running, else made for this run.
build_windows=$(dirname "$(dirname "$wine_run")")
state=$build_windows/windows-session
prefix=$build_windows/wineprefix
session=$root/tests/windows-harness/session.sh
session_running() {
  [ -f "$state/xvfb.pid" ] && [ -f "$state/display" ] || return 1
  local status
  status=$(ps -o stat= -p "$(cat "$state/xvfb.pid")" 2>/dev/null) || return 1
  [[ $status != Z* ]]
}
if ! session_running; then
  "$session" start "$state" "$prefix" >/dev/null
  trap '"$session" stop "$state" "$prefix"' EXIT
fi

made_work=0
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/ledgerline-bench-windows-XXXXXX")
  made_work=1
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
export LEDGERLINE_PASSPHRASE="windows benchmark passphrase"
export LC_ALL=C.UTF-8
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

# The history, made and imported by the Linux build; then its ledger emptied,
# so that nothing counts as done.
"$linux" demo --dir "$work/source" --messages "$messages" --seed "$seed" >"$work/demo.txt" 2>&1
printf "PRAGMA key = '%s';\nDELETE FROM export_info;\n" "$LEDGERLINE_PASSPHRASE" |
  sqlcipher -batch "$work/source/message.db" >/dev/null

# One timed import of a fresh copy of the history: prints the seconds.
# $1 names the run's directory, the rest is the command (run inside $work).
timed_import() {
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  cp "$work/source/message.db" "$work/$name/message.db"
  local start end status=0
  start=$(date +%s.%N)
  (cd "$work" && "$@" import --user-dir "$name" --user u1000) >"$work/$name.txt" 2>&1 || status=$?
  end=$(date +%s.%N)
  if [ $status -ne 0 ]; then
    echo "bench-windows.sh: the import in $name exited with $status:" >&2
    tr -d '\r' <"$work/$name.txt" >&2
    return 1
  fi
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.2f", end - start }'
}

# The summary's count of rows written, without its time.
rows_written() { tr -d '\r' <"$1" | grep -o '[0-9]* rows written' || true; }

labels=("Linux")
commands=("$linux")
for bin in "${windows_bins[@]}"; do
  labels+=("Windows under wine ($bin)")
  commands+=("$wine_run $bin/ledgerline.exe")
done
declare -a runs best
for ((run = 1; run <= repeat; run++)); do
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086  # the wine wrapper and the program are two words
    seconds=$(timed_import "run-$i" ${commands[$i]})
    runs[$i]="${runs[$i]:-}$seconds "
    if [ -z "${best[$i]:-}" ] || awk -v a="$seconds" -v b="${best[$i]}" 'BEGIN { exit !(a < b) }'; then
      best[$i]=$seconds
    fi
    if [ "$(rows_written "$work/run-$i.txt")" != "$(rows_written "$work/run-0.txt")" ]; then
      echo "bench-windows.sh: ${labels[$i]} wrote other rows than Linux:" \
        "$(rows_written "$work/run-$i.txt") against $(rows_written "$work/run-0.txt")" >&2
      exit 1
    fi
  done
done

echo "history: $messages rows (demo --messages $messages --seed $seed), $(rows_written "$work/run-0.txt");" \
  "fastest of $repeat, each program timed from its start to its exit"
echo
echo "| program | fastest s | runs (s) | / Linux |"
echo "|---|---:|---|---:|"
for i in "${!commands[@]}"; do
  ratio=$(awk -v a="${best[$i]}" -v b="${best[0]}" 'BEGIN { printf "%.2f", a / b }')
  echo "| ${labels[$i]} | ${best[$i]} | ${runs[$i]% } | $ratio |"
done
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ $made_work -eq 1 ]; then rm -rf "$work"; fi
