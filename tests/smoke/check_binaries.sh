#!/usr/bin/env bash
# The shipped binaries are 32-bit PE files that import system DLLs only: libgcc, libstdc++ and
# winpthread are linked in statically, so the tool runs from its folder on any Windows.
# Usage: check_binaries.sh OBJDUMP BIN_DIR
set -u
objdump=$1 bin=$2
status=0
check() {  # file, expected subsystem
  local file=$bin/$1 dump
  if ! dump=$("$objdump" -p "$file" 2>&1); then echo "FAIL: cannot read $file"; status=1; return; fi
  grep -q '^Magic.*010b' <<<"$dump" || { echo "FAIL: $1 is not PE32"; status=1; }
  grep -qE "^Subsystem.*\($2\)" <<<"$dump" || { echo "FAIL: $1 is not a $2 image"; status=1; }
  local dll
  while read -r dll; do
    case ${dll,,} in
      kernel32.dll|user32.dll|gdi32.dll|msvcrt.dll|advapi32.dll|shell32.dll|comctl32.dll|comdlg32.dll|ole32.dll|api-ms-win-*) ;;
      *) echo "FAIL: $1 imports $dll"; status=1 ;;
    esac
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  echo "$1: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | sort -u | tr '\n' ' ')"
}
check quelvane.exe "Windows GUI"
check Bregexp.dll "Windows (GUI|CUI)"
check quelvane-cli.exe "Windows CUI"
exit $status
