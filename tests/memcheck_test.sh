#!/bin/sh
# The program under valgrind's memcheck, with one key as input: no errors
# and no leaks. With "every-allocation", PROGRAM is the build whose n-th
# allocation fails (FAIL_ALLOCATION=n), and it is run for n = 1, 2, ... until
# a run completes: every run that ends for want of memory (exit 1) must be
# as clean as the whole run, and at least one must, or PROGRAM is not that
# build. A failing run's report is shown, and what valgrind itself said.
# Where valgrind cannot run at all (it has no support for this CPU, as
# under an emulator), the test says so and is not run.
# Usage: memcheck_test.sh whole|every-allocation PROGRAM VALGRIND [OPTION...]
set -u
mode=$1 program=$2
shift 2
. "$(dirname "$0")/support/script_setup.sh"
log=$scratch/log

# valgrind's own words: its log, then what it wrote itself.
said() {
  [ -f "$log" ] && cat "$log"
  cat "$scratch/err"
}

if ! "$@" --log-file="$log" true >/dev/null 2>"$scratch/err"; then
  echo "not run: valgrind cannot run here: $(said | sed 's/^==[0-9]*== *//' | grep -m 1 .)"
  exit 0
fi

n=0
while :; do
  [ "$mode" = every-allocation ] && n=$((n + 1))
  rm -f "$log"
  printf x | FAIL_ALLOCATION=$n "$@" --error-exitcode=99 --log-file="$log" "$program" \
    >/dev/null 2>"$scratch/err"
  status=$?
  case $mode:$status in
    whole:0)
      echo "memcheck: clean"
      exit 0 ;;
    every-allocation:0)
      if [ "$n" -gt 1 ]; then
        echo "memcheck: clean, with each of the first $((n - 1)) allocations failing in turn"
        exit 0
      fi
      echo "memcheck: the first allocation did not fail: $program is not the build that fails on request"
      exit 1 ;;
    every-allocation:1)
      [ "$n" -lt 1000 ] && continue
      echo "memcheck: the run never completed" ;;
    *:99)
      echo "memcheck found errors (FAIL_ALLOCATION=$n):" ;;
    *)
      echo "memcheck: exit status $status (FAIL_ALLOCATION=$n):" ;;
  esac
  said
  exit 1
done
