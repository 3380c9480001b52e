#!/usr/bin/env bash
# Takes a picture of the real progress dialog in the middle of an import:
# the Windows program imports a generated history under wine on a private
# Xvfb display, and the dialog's window is captured once its bar has moved
# (ImageMagick's import). Writes docs/progress-dialog.png unless told otherwise.
#
#   scripts/take-dialog-screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/progress-dialog.png}
[ -x build-windows/bin/ledgerline.exe ] || scripts/build-windows.sh
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$program" ] && wait "$program" 2>/dev/null || true
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1

# Wine's own desktop window draws the dialog with its frame and caption (there
# is no window manager on the display); enough rows that the import runs for a while.
exe=$(winepath -w "$PWD/build-windows/bin/ledgerline.exe")
(cd "$work" && wine explorer /desktop=Ledgerline,560x220 "$exe" demo --dir demo --messages 60000 \
   >"$work/out.txt" 2>&1) &
program=$!

found=
for _ in $(seq 1 600); do
  found=$(xwininfo -root -tree 2>/dev/null | grep -c 'Ledgerline - Wine desktop' || true)
  [ "$found" -gt 0 ] && grep -q '^importing' "$work/out.txt" 2>/dev/null && break
  sleep 0.2
done
desktop=$(xwininfo -root -tree 2>/dev/null | awk '/"Ledgerline - Wine desktop"/ { print $1; exit }')
[ -n "$desktop" ] || { echo "the dialog did not appear" >&2; cat "$work/out.txt" >&2; exit 1; }
# A picture every second while the import runs; the one from the middle of
# the run is kept.
shots=0
while kill -0 "$program" 2>/dev/null && [ $shots -lt 600 ]; do
  if xwininfo -root -tree 2>/dev/null | grep '"Importing message history"' >/dev/null; then
    import -window "$desktop" "$work/shot-$(printf %03d $shots).png" 2>/dev/null && shots=$((shots + 1))
  fi
  sleep 1
done
[ $shots -gt 0 ] || { echo "no picture was taken" >&2; exit 1; }
cp "$work/shot-$(printf %03d $(( (shots - 1) / 2 ))).png" "$out"
echo "wrote $out ($(identify -format '%wx%h' "$out"))"
