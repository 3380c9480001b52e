#!/usr/bin/env bash
# Checks a Windows program or DLL with objdump -p: the names it must export,
# optionally that it exports nothing else, and that every DLL it imports is a
# system DLL or one named as allowed (the folder's own DLLs).
#
#   pe-check.sh FILE [--export NAME]... [--only-listed-exports] [--allow DLL]...
set -euo pipefail
file=$1
shift
exports=()
only_listed=0
allowed=(kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll advapi32.dll shell32.dll
         ole32.dll oleaut32.dll bcrypt.dll msvcrt.dll ntdll.dll ws2_32.dll uxtheme.dll)
while [ $# -gt 0 ]; do
  case $1 in
    --export) exports+=("$2"); shift 2 ;;
    --only-listed-exports) only_listed=1; shift ;;
    --allow) allowed+=("$(echo "$2" | tr '[:upper:]' '[:lower:]')"); shift 2 ;;
    *) echo "pe-check.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
dump=$("$objdump" -p "$file")
failed=0

# Exported names: the rows under "[Ordinal/Name Pointer] Table".
exported=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^\s*\[\s*[0-9]*\]\s*\(\S*\)\s*$/\1/p' | sort)
if [ $only_listed -eq 1 ] && [ -z "$exported" ]; then
  echo "FAIL: no exported names read from $file"
  failed=1
fi
for name in "${exports[@]}"; do
  if ! grep -qx -- "$name" <<<"$exported"; then
    echo "FAIL: $file does not export $name"
    failed=1
  fi
done
if [ $only_listed -eq 1 ]; then
  while read -r name; do
    [ -z "$name" ] && continue
    if ! grep -qx -- "$name" <<<"$(printf '%s\n' "${exports[@]}")"; then
      echo "FAIL: $file also exports $name"
      failed=1
    fi
  done <<<"$exported"
fi

# Imported DLLs: every "DLL Name:" line; the system's API sets are allowed.
# Every Windows program imports something: none found means a misread dump.
if ! grep -q '^\s*DLL Name: ' <<<"$dump"; then
  echo "FAIL: no imported DLLs read from $file"
  failed=1
fi
while read -r dll; do
  [ -z "$dll" ] && continue
  lower=$(echo "$dll" | tr '[:upper:]' '[:lower:]')
  case $lower in api-ms-win-*) continue ;; esac
  if ! grep -qx -- "$lower" <<<"$(printf '%s\n' "${allowed[@]}")"; then
    echo "FAIL: $file needs $dll, which is neither a system DLL nor allowed"
    failed=1
  fi
done < <(echo "$dump" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p')

if [ $failed -eq 0 ]; then
  echo "$file: exports ${#exports[@]} checked name(s); imports only allowed DLLs:"
  echo "$dump" | sed -n 's/^\s*DLL Name: /  /p'
fi
exit $failed
