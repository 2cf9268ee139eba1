#!/bin/sh
# Compares what two builds made, byte for byte:
#   compare_builds.sh FIRST SECOND GLOB...
# Each GLOB names files made under FIRST/build/, each with its checksum file
# beside it but for the programs (.exe); the same names are looked for
# under SECOND/build/. Says of each file whether it is the same; of one that
# differs diffoscope (Debian package diffoscope-minimal), where it is at
# hand, shows how. Exits 1 if any differs or was not made by either.
set -u
first_build=$1 second_build=$2
shift 2
status=0
for made_there in "$@"; do
  # shellcheck disable=SC2086 # the glob is to be expanded
  set -- "$first_build"/build/$made_there
  [ -e "$1" ] || { echo "not made: $made_there"; status=1; continue; }
  for file in "$@"; do
    for first in "$file" "$file.sha256"; do
      case $first in *.exe.sha256) continue ;; esac
      name=${first#"$first_build"/build/}
      if [ ! -f "$first" ]; then
        echo "not made: $name"
        status=1
      elif [ ! -f "$second_build/build/$name" ]; then
        echo "not made by the second build: $name"
        status=1
      elif cmp -s "$first" "$second_build/build/$name"; then
        echo "  the same: $name"
      else
        echo "  differs: $name"
        if command -v diffoscope >/dev/null; then
          diffoscope --no-progress "$first" "$second_build/build/$name" | head -n 200
        fi
        status=1
      fi
    done
  done
done
exit "$status"
