#!/usr/bin/env bash
# Bregexp.dll runs on any i686: its SSE2 block scans are chosen at run time, so SSE2 (or any
# SSE or MMX) instructions may stand only in the functions written for that choice, whose names
# end in Sse2, or in Ssse3 for the scan chosen where the processor also has SSSE3; and SSSE3's own
# instructions only in the latter. A stray one elsewhere, say from a flag that lets the compiler
# use SSE2 in plain code, would crash the library on a processor without it.
# Usage: check_sse2.sh OBJDUMP DLL
set -u
objdump=$1 dll=$2
if ! listing=$("$objdump" -d -C --no-show-raw-insn "$dll" 2>&1); then echo "FAIL: cannot read $dll"; exit 1; fi
# Each function that holds such an instruction, once, with "ssse3" after it when one of them is
# an SSSE3 instruction.
functions=$(awk '
  /^[0-9a-f]+ <.*>:$/ { name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name); next }
  /[[:space:]](pshufb|palignr|pabs[bwd]|psign[bwd]|ph(add|sub)(w|d|sw)|pmaddubsw|pmulhrsw)[[:space:]]/ {
    if (!(name in ssse3)) { ssse3[name] = 1; print name "\tssse3" }
  }
  /%x?mm[0-9]|[[:space:]](movnti|movntq|maskmovq|[lms]fence|clflush|prefetch[a-z0-9]*|[ls]dmxcsr|emms)[[:space:]]/ {
    if (!(name in seen)) { seen[name] = 1; print name }
  }' <<<"$listing")
status=0
found=0
foundSsse3=0
while IFS=$'\t' read -r name kind; do
  [ -n "$name" ] || continue
  # The function's own name: the part before its parameter list.
  base=${name//(anonymous namespace)/anonymous}
  base=${base%%(*}
  if [ "$kind" = ssse3 ]; then
    if [[ $base == *Ssse3 ]]; then foundSsse3=1; else echo "FAIL: SSSE3 instructions in $name"; status=1; fi
  elif [[ $base == *Sse2 || $base == *Ssse3 ]]; then
    found=1
    echo "SSE2 in $base"
  else
    echo "FAIL: SSE or MMX instructions in $name"
    status=1
  fi
done <<<"$functions"
if [ $found -eq 0 ]; then echo "FAIL: no SSE2 scan in $dll"; status=1; fi
if [ $foundSsse3 -eq 0 ]; then echo "FAIL: no SSSE3 scan in $dll"; status=1; fi
[ $status -eq 0 ] && echo "ok"
exit $status
