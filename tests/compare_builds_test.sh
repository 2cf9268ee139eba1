#!/bin/sh
# The reproducibility check's comparison of two builds fails where they
# differ, or where one made less than the other, and passes where they made
# the same bytes: two small builds of files as the package builds name
# them, played in a scratch folder.
set -u
here=$(dirname "$0")
. "$here/support/script_setup.sh"
fail() { echo "compare_builds: $*"; exit 1; }

# Writes a build into folder $1 whose package holds the text $2.
build() {
  mkdir -p "$1/build/package"
  printf '%s\n' "$2" >"$1/build/package/list-transform_1.0.0_amd64.deb"
  sha256sum "$1/build/package/list-transform_1.0.0_amd64.deb" | sed 's|  .*/|  |' \
    >"$1/build/package/list-transform_1.0.0_amd64.deb.sha256"
}
compare() { sh "$here/support/compare_builds.sh" "$1" "$2" 'package/list-transform_*_*.deb' >"$scratch/said"; }

build "$scratch/a" one
build "$scratch/b" one
compare "$scratch/a" "$scratch/b" || fail "the same bytes taken for a difference: $(cat "$scratch/said")"
grep -q 'the same: package/list-transform_1.0.0_amd64.deb$' "$scratch/said" ||
  fail "the same bytes not said to be the same: $(cat "$scratch/said")"

build "$scratch/c" two
if compare "$scratch/a" "$scratch/c"; then fail "a difference passed: $(cat "$scratch/said")"; fi
grep -q 'differs: package/list-transform_1.0.0_amd64.deb$' "$scratch/said" ||
  fail "a difference not said: $(cat "$scratch/said")"

mkdir -p "$scratch/d/build"
if compare "$scratch/a" "$scratch/d"; then fail "what the second build did not make passed"; fi
if compare "$scratch/d" "$scratch/a"; then fail "what the first build did not make passed"; fi
echo "compare_builds: the same passes, a difference and a file not made fail"
