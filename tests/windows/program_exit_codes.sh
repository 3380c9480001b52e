#!/usr/bin/env bash
# The Windows program keeps the Linux program's commands and exit codes:
# a table of command lines, each with the exit code and a line its output
# must hold.
#
#   program_exit_codes.sh WINDOWS_PROGRAM WINE_RUN WORK_DIR
set -uo pipefail
program=$1
wine_run=$2
work=$3
export LEDGERLINE_PASSPHRASE="exit code test passphrase"
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all,+debugstr}
rm -rf "$work"
mkdir -p "$work/empty dir"
cd "$work"

failed=0
# expect CODE TEXT COMMAND...: runs the program, checks its exit code and that TEXT is in its output.
expect() {
  local code=$1 text=$2
  shift 2
  local status=0
  "$wine_run" "$program" "$@" >out.txt 2>&1 || status=$?
  # grep reads all its input: with -q it could stop early and fail tr, and so the pipeline.
  if [ "$status" -ne "$code" ] || ! tr -d '\r' <out.txt | grep -F -- "$text" >/dev/null; then
    echo "FAIL: ledgerline $* exited with $status (expected $code) or lacks '$text':"
    tr -d '\r' <out.txt | head -20
    failed=1
  else
    echo "ok: ledgerline $* -> $status"
  fi
}

expect 2 "no command given"
expect 0 "commands:" --help
expect 2 "unknown command" export
expect 2 "option '--user' is required" import --user-dir "empty dir"
expect 2 "no such directory" import --user-dir "no such dir" --user u1000
expect 2 "does not exist: nothing to import" import --user-dir "empty dir" --user u1000
expect 0 "42 tables: 40 copied, 0 failed, 2 skipped, 0 already done, 0 not done" \
  demo --dir "demo dir" --messages 300 --seed 3
expect 0 "42 tables: 0 copied, 0 failed, 0 skipped, 42 already done, 0 not done" \
  import --user-dir "demo dir" --user u1000
expect 0 "42 of 42 tables done, 0 failed" status --user-dir "demo dir"
expect 0 '"command": "status"' status --user-dir "demo dir" --json
expect 0 "verified: 42 tables consistent" verify --user-dir "demo dir" --user U1000
expect 0 '"consistent": true' verify --user-dir "demo dir" --json
expect 0 '"already_done": 42' import --user-dir "demo dir" --user u1000 --json
expect 3 "chat_msg: no one-to-one message" verify --user-dir "demo dir" --user nobody
# An index row gone (removed by Debian's SQLCipher shell): the table it belongs to is named.
mkdir -p "changed dir"
cp "demo dir/message.db" "demo dir/message.2.db" "changed dir/"
printf "pragma key='%s';\ndelete from msg_index where id = (select min(id) from msg_index where type = 24);\n" \
  "$LEDGERLINE_PASSPHRASE" | sqlcipher -batch "changed dir/message.2.db" >/dev/null
expect 3 "group_msg: msg_index holds" verify --user-dir "changed dir"
rm "changed dir/message.2.db"
expect 3 "message.2.db does not exist" verify --user-dir "changed dir"
mkdir -p "foreign dir"
cp "demo dir/message.db" "foreign dir/message.db"
expect 2 "holds history files that the demo did not make" demo --dir "foreign dir" --messages 1
export LEDGERLINE_PASSPHRASE="another passphrase"
expect 1 "the passphrase does not match" status --user-dir "demo dir"
expect 1 "the passphrase does not match" verify --user-dir "demo dir"
export LEDGERLINE_PASSPHRASE="exit code test passphrase"
expect 2 "--user is empty" import --user-dir "demo dir" --user ""
expect 2 "was sent or received by 'nobody'" import --user-dir "demo dir" --user nobody
# Paths name the directory with one kind of separator.
expect 2 "empty dir\\message.db does not exist" import --user-dir "empty dir" --user u1000
mkdir -p "dir dir/message.db"
expect 2 "dir dir\\message.db is a directory" import --user-dir "dir dir" --user u1000
expect 2 "option '--user' needs a value (not '--force')" import --user-dir "demo dir" --user --force
expect 2 "option '--user' is given more than once" import --user-dir "demo dir" --user u1000 --user u1000
: >"empty dir/message.db"
expect 2 "message.db holds no history" import --user-dir "empty dir" --user u1000
rm "empty dir/message.db"
# A dialog the module cannot make: the system's reason, exit 1, nothing imported.
rm "demo dir/message.2.db"
LEDGERLINE_TEST_NO_DIALOG_TEMPLATE=1 expect 1 "the progress dialog could not be shown: " \
  import --user-dir "demo dir" --user u1000
expect 0 "42 tables: 40 copied, 0 failed, 2 skipped, 0 already done, 0 not done" \
  import --user-dir "demo dir" --user U1000
exit $failed
