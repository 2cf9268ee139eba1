#!/bin/sh
# The guards of the table of package formats (cmake/release.cmake), and of
# the checks that prove them (tests/cmake/packages.cmake), tried on copies
# of the project each with one row broken as a change might break it: each
# must stop configure, saying what is wrong; the project as it is must
# configure. Then the guard of the settings the writers read
# (check_handed_on() in cmake/archives.cmake), on a writer that reads a
# setting nobody hands on.
#   package_table_test.sh SOURCE CMAKE GENERATOR COMPILER
set -u
source=$1 cmake=$2 generator=$3 compiler=$4
. "$(dirname "$0")/support/script_setup.sh"
fail() { echo "package_table: $*"; exit 1; }

# Configures a copy of the project with the change given to the file given
# (a sed script), and says whether it stopped with the message given.
try() {
  name=$1 file=$2 change=$3 message=$4
  copy=$scratch/$name
  mkdir "$copy" || exit 1
  for part in CMakeLists.txt LICENSE SOURCE_DATE_EPOCH cmake doc src tests tools; do
    cp -R "$source/$part" "$copy/" || fail "cannot copy $part"
  done
  [ -z "$file" ] || sed -i "$change" "$copy/$file" || fail "$name: cannot change $file"
  [ -z "$file" ] || ! cmp -s "$source/$file" "$copy/$file" || fail "$name: the change did nothing"
  SOURCE_DATE_EPOCH=1 "$cmake" -S "$copy" -B "$copy/build" -G "$generator" \
    -DCMAKE_CXX_COMPILER="$compiler" -DBUILD_TESTING=OFF -DLIST_TRANSFORM_PACKAGE_TESTS=ON \
    >"$copy.log" 2>&1
  status=$?
  said=$(tr -s ' \n' '  ' <"$copy.log")
  if [ -z "$message" ]; then
    [ "$status" = 0 ] || { cat "$copy.log"; fail "$name: configure failed"; }
  elif [ "$status" = 0 ]; then
    fail "$name: configure passed it"
  else
    case $said in
    *"$message"*) echo "$name: refused, saying: $message" ;;
    *) cat "$copy.log"; fail "$name: refused, but not saying: $message" ;;
    esac
  fi
  rm -rf "$copy"
}

try as_it_is "" "" ""
try without_a_linter cmake/release.cmake \
  's/ LINT none "no linter checks a .tar.gz of Linux programs")/)/' \
  "The package format tgz names no linter"
try no_linter_and_no_why cmake/release.cmake \
  's/LINT none "no linter checks a .tar.gz of Linux programs"/LINT none/' \
  "The package format tgz has LINT none, but not why"
try without_an_install_check cmake/release.cmake \
  's/^\( *\)INSTALL tgz LINT none/\1LINT none/' \
  "The package format tgz names no check that installs it"
try a_check_with_no_function cmake/release.cmake \
  's/LINT none "no linter checks a .tar.gz of Linux programs"/LINT tgzlint/' \
  "The package format tgz names the check tgzlint, which has no test"
try a_function_with_no_test tests/cmake/packages.cmake \
  's/^# Each format.s checks, from the table.*/function(package_check_tgz package)\nendfunction()\n&/' \
  "The package format tgz names the check tgz, but package_check_tgz() adds no test package_tgz"
try a_setting_that_is_not_set cmake/release.cmake \
  's/^\( *\)INSTALL tgz LINT none/\1WITH GZIP_PROGRAM INSTALL tgz LINT none/' \
  "The package format tgz hands on GZIP_PROGRAM (WITH), which is not set"
try without_a_writer cmake/package_writers.cmake 's/^function(write_tgz package)/function(write_tar package)/' \
  "The package format tgz has no writer"

# A writer that reads a setting, its name with underscores, that is not
# handed on, must be refused; one that reads only what is, not.
guard() {
  reads=$1 expected=$2
  # shellcheck disable=SC2016 # ${...} is CMake's, for the writer
  printf 'set(used "${%s}")\n' "$reads" >"$scratch/writer.cmake"
  {
    for setting in release_epoch release_tar release_gzip release_rpm_release; do
      printf 'set(%s x)\n' "$setting"
    done
    printf 'include("%s/cmake/archives.cmake")\ncheck_handed_on("%s")\n' "$source" "$scratch/writer.cmake"
  } >"$scratch/guard.cmake"
  if "$cmake" -P "$scratch/guard.cmake" >"$scratch/guard.log" 2>&1; then
    outcome=passed
  elif tr -s ' \n' '  ' <"$scratch/guard.log" | grep -q "reads $reads, which release.cmake does not hand on"; then
    outcome=refused
  else
    outcome="failed otherwise: $(cat "$scratch/guard.log")"
  fi
  [ "$outcome" = "$expected" ] || fail "check_handed_on() on a writer reading $reads: $outcome, not $expected"
  echo "a writer reading $reads: $outcome"
}
guard release_rpm_relaese refused
guard release_rpm_release passed
echo "package_table: every broken row refused, saying why"
