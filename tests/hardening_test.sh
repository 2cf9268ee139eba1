#!/bin/sh
# The programs as hardened as the build makes them:
#   hardening_test.sh elf fortify|no-fortify READELF OBJDUMP PROGRAM PROBE UNPROBED BARE
#     PROGRAM is a position-independent executable with full RELRO
#     (BIND_NOW), a stack that is not executable, and the stack protector.
#     PROBE, built with the same flags from code that needs them, was built
#     with a _FORTIFY_SOURCE level ("fortify": an optimised build, or one
#     whose own flags set a level), which it says, and then has its calls
#     checked; and it probes its large frame: its code differs from
#     UNPROBED's, the same built with -fno-stack-clash-protection. No
#     pattern of one architecture's instructions is needed.
#   hardening_test.sh elf-program READELF PROGRAM
#     PROGRAM alone, as a package holds it: the checks of PROGRAM above,
#     which the full test shows failing on a bare program.
#   hardening_test.sh pe OBJDUMP NM PROGRAM BARE
#     PROGRAM has ASLR (with high entropy, if 64-bit), DEP, and the stack
#     protector.
# BARE, the probe built with none of the hardening, must fail every check
# that PROGRAM passes: a check that cannot fail proves nothing.
set -u
kind=$1
shift
. "$(dirname "$0")/support/script_setup.sh"
# Notes a failure and goes on, so that every missing property is told.
note_failure() { echo "$kind: $*"; failed=1; }
failed=0

# Prints a line for each property that the program $1 lacks.
lacks_elf() {
  "$readelf" -hW "$1" | grep -q 'Type: *DYN' || echo "not position-independent"
  "$readelf" -dW "$1" | grep -q 'FLAGS_1.*PIE' || echo "not marked PIE"
  "$readelf" -lW "$1" | grep -q GNU_RELRO || echo "no RELRO"
  "$readelf" -dW "$1" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || echo "no BIND_NOW: RELRO is partial"
  "$readelf" -lW "$1" | grep GNU_STACK | grep -q RWE && echo "an executable stack"
  "$readelf" -lW "$1" | grep -q GNU_STACK || echo "no GNU_STACK: the stack may be executable"
  "$readelf" --dyn-syms -W "$1" | grep -q __stack_chk_fail || echo "no stack protector"
}
lacks_pe() {
  headers=$("$objdump" -p "$1")
  echo "$headers" | grep -q DYNAMIC_BASE || echo "no ASLR (DYNAMIC_BASE)"
  if echo "$headers" | grep -q 'PE32+'; then
    echo "$headers" | grep -q HIGH_ENTROPY_VA || echo "no high-entropy ASLR"
  fi
  echo "$headers" | grep -q NX_COMPAT || echo "no DEP (NX_COMPAT)"
  "$nm" "$1" | grep -q ' T _*__stack_chk_fail$' || echo "no stack protector"
}
lacks() { if [ "$kind" = pe ]; then lacks_pe "$1"; else lacks_elf "$1"; fi; }
# Checks the program $1, and the bare probe $2 against it.
check() {
  lacks=$(lacks "$1")
  [ -z "$lacks" ] || note_failure "$(echo "$lacks" | paste -sd ';' -)"
  bare_lacks=$(lacks "$2")
  for property in $checks; do
    echo "$bare_lacks" | grep -q "$property" ||
      note_failure "the check for $property passes a bare program"
  done
}

# The _FORTIFY_SOURCE level a probe $1 says it was built with.
fortify_level() { grep -ao 'fortify level: [0-9]*' "$1" | head -n 1 | sed 's/.*: //'; }
# What is wrong with the level that the probe $1 says, for a build that is
# $fortify: nothing, or a line that says it.
fortify_fault() {
  level=$(fortify_level "$1")
  if [ -z "$level" ]; then
    echo "says no fortify level"
  elif [ "$fortify" = fortify ] && [ "$level" -eq 0 ]; then
    echo "no _FORTIFY_SOURCE level in an optimised build"
  elif [ "$fortify" = no-fortify ] && [ "$level" -gt 0 ]; then
    echo "_FORTIFY_SOURCE=$level where none was asked for"
  fi
}
# The calls of the program $1 that _FORTIFY_SOURCE checks.
checked_calls() { "$readelf" --dyn-syms -W "$1" | grep -v __stack_chk | grep -Eo '__[a-z_]+_chk' | sort -u; }
# The code of main in the program $1, without the addresses, as GNU's or
# LLVM's objdump shows it.
code_of_main() {
  "$objdump" -d --no-show-raw-insn "$1" | sed -n '/<main>:$/,/^$/p' | sed 's/^ *[0-9a-f]*://'
}

case $kind in
elf)
  fortify=$1 readelf=$2 objdump=$3 program=$4 probe=$5 unprobed=$6 bare=$7
  checks="position-independent PIE RELRO BIND_NOW executable protector"
  check "$program" "$bare"
  fault=$(fortify_fault "$probe")
  [ -z "$fault" ] || note_failure "the probe: $fault"
  level=$(fortify_level "$probe")
  # The bare probe, which has no checked calls where the flags given do not
  # fortify it too, must fail the level's check where a level is asked for.
  if [ "$fortify" = fortify ] && [ -z "$(checked_calls "$bare")" ] && [ -z "$(fortify_fault "$bare")" ]; then
    note_failure "the check for a fortify level passes a bare program"
  fi
  if [ "${level:-0}" -gt 0 ]; then
    [ -n "$(checked_calls "$probe")" ] || note_failure "built with _FORTIFY_SOURCE=$level, yet no checked calls"
  fi
  # Where flags given to the build fortify the bare probe too, it cannot
  # show the check failing.
  if [ "$(fortify_level "$bare")" = 0 ] && [ -n "$(checked_calls "$bare")" ]; then
    note_failure "the check for checked calls passes a bare program"
  fi
  [ -n "$(code_of_main "$unprobed")" ] || note_failure "no code of main found to compare"
  if [ "$(code_of_main "$probe")" = "$(code_of_main "$unprobed")" ]; then
    note_failure "no stack probes: the code is the same without -fstack-clash-protection"
  fi
  ;;
elf-program)
  readelf=$1 program=$2
  lacks=$(lacks_elf "$program")
  [ -z "$lacks" ] || note_failure "$(echo "$lacks" | paste -sd ';' -)"
  ;;
pe)
  objdump=$1 nm=$2 program=$3 bare=$4
  checks="ASLR DEP protector"
  if "$objdump" -p "$program" | grep -q 'PE32+'; then
    checks="$checks high-entropy"
  fi
  check "$program" "$bare"
  ;;
*)
  note_failure "no such kind"
  ;;
esac
[ "$failed" = 0 ] && echo "$kind: hardened"
exit "$failed"
