#!/bin/sh
# Every package, with its checksum file, and both Windows programs, built
# twice from the commit checked out, in two clones in two folders one after
# the other, must come out the same bit for bit. Where they differ,
# diffoscope (Debian package diffoscope-minimal) shows how. No
# SOURCE_DATE_EPOCH is set: the build takes the last commit's time. The
# .deb needs DEBFULLNAME and DEBEMAIL.
# Usage: tests/reproducible.sh
set -u
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
presets="package package-windows package-windows-x86"

for side in first second; do
  git clone -q "$top" "$work/$side" || exit 1
  for preset in $presets; do
    log=$work/$side-$preset.log
    if ! (cd "$work/$side" && cmake --preset "$preset" && cmake --build --preset "$preset") \
      >"$log" 2>&1; then
      echo "the $side build of $preset failed:"
      tail -n 40 "$log"
      exit 1
    fi
  done
done

status=0
for made in package/list-transform_*.deb package/list_transform-*-Linux.tar.gz \
            package-windows/list_transform-*-win64.zip package-windows/list_transform.exe \
            package-windows-x86/list_transform-*-win32.zip package-windows-x86/list_transform.exe; do
  for first in "$work"/first/build/$made "$work"/first/build/$made.sha256; do
    name=${first#"$work"/first/build/}
    case $first in *.exe.sha256) continue ;; esac
    if [ ! -f "$first" ]; then
      echo "not made: $name"
      status=1
    elif cmp -s "$first" "$work/second/build/$name"; then
      echo "the same: $name"
    else
      echo "differs: $name"
      if command -v diffoscope >/dev/null; then
        diffoscope --no-progress "$first" "$work/second/build/$name" | head -n 200
      fi
      status=1
    fi
  done
done
exit "$status"
