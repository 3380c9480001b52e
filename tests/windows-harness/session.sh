#!/usr/bin/env bash
# The session the Windows tests run in: an Xvfb display for their windows and
# a wine prefix of the build's own, each made once and shared by every test.
#
#   session.sh start STATE PREFIX   start Xvfb (when not running), make the
#                                   prefix (when missing), keep a wineserver up
#   session.sh prefix STATE PREFIX  only make the prefix (when missing)
#   session.sh stop STATE PREFIX    end the wineserver and Xvfb of the session
#
# STATE holds the display name (STATE/display) and Xvfb's process id.
set -euo pipefail
command=$1
state=$2
prefix=$3
mkdir -p "$state"

wine_environment() {
  export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
  # No prompts to install Mono or Gecko; no dialogs of wine's own.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ -f "$state/display" ]; then export DISPLAY; DISPLAY=$(cat "$state/display"); fi
}

# Alive, and not a zombie that nobody reaped (kill -0 would still succeed).
xvfb_running() {
  [ -f "$state/xvfb.pid" ] && [ -f "$state/display" ] || return 1
  local status
  status=$(ps -o stat= -p "$(cat "$state/xvfb.pid")" 2>/dev/null) || return 1
  [[ $status != Z* ]]
}

start_xvfb() {
  xvfb_running && return 0
  rm -f "$state/display" "$state/xvfb.pid" "$state/displayfd"
  # Xvfb picks a free display and writes its number to descriptor 3; its own
  # session keeps it alive after this script (and the test running it) ends.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$state/displayfd" </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    if [ -s "$state/displayfd" ]; then
      echo ":$(tr -d '[:space:]' <"$state/displayfd")" >"$state/display"
      return 0
    fi
    sleep 0.1
  done
  echo "session.sh: Xvfb did not start (see $state/xvfb.log)" >&2
  return 1
}

make_prefix() {
  wine_environment
  # One maker at a time; a finished prefix is kept.
  exec 9>"$state/prefix.lock"
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix"
    wineboot -i </dev/null >"$state/wineboot.log" 2>&1
    # A crashing program prints its backtrace and ends instead of waiting
    # for someone to close wine's crash dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >>"$state/wineboot.log" 2>&1
    wineserver -w
  fi
  # Xvfb runs no window manager: wine would wait 2 s for one to withdraw
  # every managed window it hides (the progress dialog at the end of each
  # import). Unmanaged windows are hidden at once, as on Windows.
  if ! grep -q '^"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >>"$state/wineboot.log" 2>&1
  fi
  flock -u 9
}

case $command in
  start)
    had_display=0
    xvfb_running && had_display=1
    start_xvfb
    if [ $had_display -eq 0 ]; then
      # A wineserver left from an earlier session would keep its services on
      # that session's (gone) display: end it, so this one starts afresh.
      (wine_environment && wineserver -k 2>/dev/null) || true
    fi
    make_prefix
    # A lasting wineserver spares every test the start of a new one (one
    # that is up already, from an earlier start, serves as well).
    wine_environment
    wineserver -p </dev/null >/dev/null 2>&1 || true
    echo "display $(cat "$state/display"), prefix $prefix"
    ;;
  prefix)
    make_prefix
    ;;
  stop)
    wine_environment
    wineserver -k 2>/dev/null || true
    if [ -f "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/display" "$state/xvfb.pid" "$state/displayfd"
    ;;
  *)
    echo "usage: session.sh start|prefix|stop STATE PREFIX" >&2
    exit 2
    ;;
esac
