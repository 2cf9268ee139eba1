#!/bin/sh
# The Windows program under a system code page its users may have, as Wine
# takes it from the locale, alone in a folder or with the opt-in manifest
# copied beside it as list_transform.exe.manifest:
#   code_pages_test.sh LOCALE MANIFEST|none exact|own PROGRAM.exe COMMAND...
# COMMAND runs a Windows program of the build. "exact": it writes exactly
# the bytes of a Russian Windows. "own": the system's own bytes, which are
# not those, yet 95 of them, each heading its own length (20 and 27 bytes)
# and the listings unchanged. Either way it exits 0.
set -u
locale=$1 manifest=$2 want=$3 program=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$locale: $*"; exit 1; }

. "$(dirname "$0")/expected_output.sh"
expected_output '\r\n' > "$scratch/expected"
mkdir "$scratch/program"
cp "$program" "$scratch/program/list_transform.exe"
[ "$manifest" = none ] || cp "$manifest" "$scratch/program/list_transform.exe.manifest"
(cd "$scratch/program" && WINE_RUN_LOCALE=$locale "$@" list_transform.exe </dev/null >../out) ||
  fail "exit status $?"

# Bytes FIRST to LAST (from 1) of a file.
bytes() { tail -c +"$2" "$1" | head -c $(($3 - $2 + 1)); }
case $want in
exact)
  cmp "$scratch/expected" "$scratch/out" || fail "not the bytes of a Russian Windows"
  ;;
own)
  cmp -s "$scratch/expected" "$scratch/out" && fail "the bytes of a Russian Windows: the locale was not taken"
  [ "$(wc -c < "$scratch/out")" = 95 ] || fail "$(wc -c < "$scratch/out") bytes, not 95"
  [ "$(bytes "$scratch/out" 21 42)" = "$(bytes "$scratch/expected" 21 42)" ] ||
    fail "the first heading is not 20 bytes, or its listing changed"
  [ "$(bytes "$scratch/out" 70 95)" = "$(bytes "$scratch/expected" 70 95)" ] ||
    fail "the second heading is not 27 bytes, or its listing changed"
  ;;
*)
  fail "no such expectation: $want"
  ;;
esac
echo "$locale, manifest $manifest: as expected ($want)"
