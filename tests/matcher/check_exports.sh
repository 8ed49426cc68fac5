#!/usr/bin/env bash
# Bregexp.dll exports exactly BMatch and BRegfree, undecorated (no leading underscore, no @n of
# stdcall), so that programs built against this interface find them by name.
# Usage: check_exports.sh OBJDUMP DLL
set -u
objdump=$1 dll=$2
if ! dump=$("$objdump" -p "$dll" 2>&1); then echo "FAIL: cannot read $dll"; exit 1; fi
# The name table: lines like "\t[   0] +base[   1]  0000 BMatch" after "[Ordinal/Name Pointer] Table".
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\].*[[:space:]]\([^[:space:]]*\)$/\1/p' | sort | tr '\n' ' ')
echo "exports: $names"
if [[ $names != "BMatch BRegfree " ]]; then echo "FAIL: expected exactly BMatch and BRegfree"; exit 1; fi
grep -q '^Magic.*010b' <<<"$dump" || { echo "FAIL: not PE32"; exit 1; }
echo "ok"
