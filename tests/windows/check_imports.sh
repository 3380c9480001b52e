#!/usr/bin/env bash
# Checks with objdump -p that a PE file imports each listed function from the
# named DLL:  check_imports.sh FILE DLL:NAME,NAME... [DLL:NAME,...]...
# C++ names are compared demangled, without their parameters (EDMC_COrg::GetID).
set -euo pipefail
file=$1
shift
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
filt=$(command -v x86_64-w64-mingw32-c++filt || command -v c++filt)
dump=$("$objdump" -p "$file")
failed=0
for spec in "$@"; do
  dll=${spec%%:*}
  # The import rows of that DLL: from its "DLL Name:" line to the next blank line.
  names=$(echo "$dump" | awk -v dll="$dll" '
    tolower($0) ~ "dll name: " tolower(dll) "$" { inside = 1; next }
    inside && /^\s*$/ { inside = 0 }
    inside { print $NF }' | "$filt" | sed 's/\[abi:[^]]*\]//; s/(.*//')
  IFS=, read -r -a wanted <<<"${spec#*:}"
  for name in "${wanted[@]}"; do
    if ! grep -qx -- "$name" <<<"$names"; then
      echo "FAIL: $file does not import $name from $dll"
      failed=1
    fi
  done
done
[ $failed -eq 0 ] && echo "ok: $file imports what it should from $*"
exit $failed
