#!/bin/sh
# Debian's own checks of the .deb: nothing above info may be found.
#   lintian_test.sh LINTIAN DEB
# The same checks are first shown failing on a copy of DEB whose changelog
# has a line that no Debian changelog may have, which lintian reports as a
# warning (syntax-error-in-debian-changelog): a check that passes warnings
# proves nothing.
set -u
lintian=$1 deb=$2
. "$(dirname "$0")/support/script_setup.sh"
# lintian cannot find its own files under a TMPDIR named in letters outside
# ASCII, which it reads as Latin-1: there it works in a folder of /tmp's,
# removed with the scratch folder.
case ${TMPDIR:-} in
*[!\ -~]*)
  TMPDIR=$(mktemp -d /tmp/lintian.XXXXXX) || exit 1
  trap 'rm -rf "$scratch" "$TMPDIR"' EXIT
  ;;
esac
check() { "$lintian" --fail-on error,warning --info --display-level '>=info' "$1"; }

broken=$scratch/broken
dpkg-deb -R "$deb" "$broken" || exit 1
name=$(dpkg-deb -f "$deb" Package)
changelog=$broken/usr/share/doc/$name/changelog.gz
{ gzip -dc "$changelog" && echo "not a line of a changelog"; } | gzip -9n >"$scratch/changelog.gz" &&
  mv "$scratch/changelog.gz" "$changelog" || exit 1
# The sums of the files, as the changed changelog has them now.
(cd "$broken" && find usr -type f -exec md5sum {} + | sort -k 2 >DEBIAN/md5sums) || exit 1
dpkg-deb --root-owner-group -b "$broken" "$scratch/broken.deb" >/dev/null || exit 1
if check "$scratch/broken.deb" >"$scratch/broken.log" 2>&1; then
  echo "lintian passes a .deb with a broken changelog:"
  cat "$scratch/broken.log"
  exit 1
fi
grep -q 'syntax-error-in-debian-changelog' "$scratch/broken.log" || {
  echo "lintian rejects the broken .deb, but not for its changelog:"
  cat "$scratch/broken.log"
  exit 1
}
check "$deb"
