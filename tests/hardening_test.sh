#!/bin/sh
# The programs as hardened as the build makes them:
#   hardening_test.sh elf fortify|no-fortify READELF OBJDUMP PROGRAM [PROBE]
#     PROGRAM is a position-independent executable with full RELRO
#     (BIND_NOW), a stack that is not executable, and the stack protector.
#     PROBE, built with the same flags from code that needs them, shows
#     stack clash probes and, where the build asked for _FORTIFY_SOURCE
#     ("fortify": an optimised build), its checked calls, which the
#     program's own code gives no occasion for.
#   hardening_test.sh pe OBJDUMP NM PROGRAM
#     PROGRAM has ASLR (with high entropy, if 64-bit), DEP, and the stack
#     protector.
set -u
kind=$1
shift
. "$(dirname "$0")/support/script_setup.sh"
# Notes a failure and goes on, so that every missing property is told.
note_failure() { echo "$kind: $*"; failed=1; }
failed=0

case $kind in
elf)
  fortify=$1 readelf=$2 objdump=$3 program=$4 probe=${5:-}
  "$readelf" -hW "$program" | grep -q 'Type: *DYN' || note_failure "not position-independent"
  "$readelf" -dW "$program" | grep -q 'FLAGS_1.*PIE' || note_failure "not marked PIE"
  "$readelf" -lW "$program" | grep -q GNU_RELRO || note_failure "no RELRO"
  "$readelf" -dW "$program" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || note_failure "no BIND_NOW: RELRO is partial"
  "$readelf" -lW "$program" | grep GNU_STACK | grep -q RWE && note_failure "an executable stack"
  "$readelf" -lW "$program" | grep -q GNU_STACK || note_failure "no GNU_STACK: the stack may be executable"
  "$readelf" --dyn-syms -W "$program" | grep -q __stack_chk_fail || note_failure "no stack protector"
  if [ -n "$probe" ]; then
    if [ "$fortify" = fortify ]; then
      "$readelf" --dyn-syms -W "$probe" | grep -v __stack_chk | grep -Eq '__[a-z_]+_chk' ||
        note_failure "no checked calls: no _FORTIFY_SOURCE"
    fi
    # A store of zero at the top of the stack, as GNU's or LLVM's objdump
    # shows it: "orq $0x0,(%rsp)", "movq $0, (%rsp)".
    # shellcheck disable=SC2016 # the dollar is the instruction's own
    "$objdump" -d --no-show-raw-insn "$probe" | grep -Eq '(or|mov)q?[[:space:]]+\$0(x0)?, ?\(%rsp\)' ||
      note_failure "no stack probes: no stack clash protection"
  fi
  ;;
pe)
  objdump=$1 nm=$2 program=$3
  headers=$("$objdump" -p "$program")
  echo "$headers" | grep -q DYNAMIC_BASE || note_failure "no ASLR (DYNAMIC_BASE)"
  if echo "$headers" | grep -q 'PE32+'; then
    echo "$headers" | grep -q HIGH_ENTROPY_VA || note_failure "no high-entropy ASLR"
  fi
  echo "$headers" | grep -q NX_COMPAT || note_failure "no DEP (NX_COMPAT)"
  "$nm" "$program" | grep -q ' T _*__stack_chk_fail$' || note_failure "no stack protector"
  ;;
*)
  note_failure "no such kind"
  ;;
esac
[ "$failed" = 0 ] && echo "$kind: hardened"
exit "$failed"
