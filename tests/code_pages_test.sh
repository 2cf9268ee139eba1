#!/bin/sh
# The Windows program under a system code page its users may have, as Wine
# takes it from the locale, alone in a folder or with the opt-in manifest
# copied beside it as list_transform.exe.manifest:
#   code_pages_test.sh LOCALE MANIFEST|none EXPECTED PROGRAM.exe COMMAND...
# It must exit 0 having written exactly the bytes in the file EXPECTED,
# one of the outputs beside it named for their code pages (1252_437.out,
# ...); if it wrote another of them, the test says which. COMMAND runs a
# Windows program of the build.
set -u
locale=$1 manifest=$2 expected=$3 program=$4
shift 4
. "$(dirname "$0")/support/script_setup.sh"
fail() { echo "$locale: $*"; exit 1; }

# Where the locale is missing, Wine quietly takes the C locale's code pages.
locale -a | tr -d - | grep -qix "$(echo "$locale" | tr -d -)" ||
  fail "the locale is not installed (enable it in /etc/locale.gen, then run locale-gen)"
mkdir "$scratch/program"
cp "$program" "$scratch/program/list_transform.exe"
[ "$manifest" = none ] || cp "$manifest" "$scratch/program/list_transform.exe.manifest"
(cd "$scratch/program" && WINE_RUN_LOCALE=$locale "$@" list_transform.exe </dev/null >../out) ||
  fail "exit status $?"
cmp -s "$expected" "$scratch/out" ||
  fail "wrote $(which_output "$expected" "$scratch/out"), not $(basename "$expected" .out)"
echo "$locale, manifest $manifest: $(basename "$expected" .out), as expected"
