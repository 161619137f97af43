#!/usr/bin/env bash
# A program of the default build must run on any x86-64 processor: no
# function of it may use AVX or AVX-512 instructions (VEX- or EVEX-encoded,
# ymm or zmm registers, mask registers) except the kernels compiled for
# those sets and chosen at run time (their names end in _avx2 or _avx512,
# lie in a namespace avx2 or avx512, or carry the compiler's clone suffix
# .avx2 or .avx512).  Prints each
# function found with its count; fails on any other.
#   baseline_code.sh <program>
set -u
prog=$1
command -v objdump > /dev/null || { echo "SKIPPED: objdump not installed"; exit 77; }
objdump -d --no-show-raw-insn -C "$prog" | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = substr($0, index($0, "<") + 1); sub(/>:$/, "", fn); next }
  # The mnemonic is the first word after the address; AVX instructions are
  # the v-prefixed forms (vmovaps, vaddps, ...) and the k-register ones.
  /^ +[0-9a-f]+:\t/ {
    split($0, part, "\t"); insn = part[2]
    split(insn, w, " "); op = w[1]
    if (op ~ /^v[a-z]/ && op != "verr" && op != "verw" || insn ~ /%[yz]mm|%k[0-7]/) n[fn]++
  }
  END {
    bad = 0
    for (f in n) {
      ok = f ~ /_avx(2|512)[<(]/ || f ~ /::avx(2|512)::/ || f ~ /\[clone \.avx(2|512)/
      printf "%s %6d  %s\n", ok ? "dispatched" : "BASELINE  ", n[f], f
      if (!ok) bad = 1
    }
    exit bad
  }' | sort
status=${PIPESTATUS[1]}
[ "$status" = 0 ] && echo "ok: no AVX instruction outside the dispatched kernels" ||
  echo "FAIL: AVX instructions in code that every processor runs"
exit "$status"
