#!/bin/sh
# The RPM world's own checks of the .rpm: no error may be found.
#   rpmlint_test.sh RPMLINT RPMBUILD RPM
# rpmlint is told what RPM-based distributions tell it (support/rpmlint.toml).
# The same checks are first shown failing on a package made here without a
# Packager tag, which rpmlint reports as an error (no-packager-tag): a
# check that passes errors proves nothing.
set -u
rpmlint=$1 rpmbuild=$2 rpm=$3
here=$(dirname "$0")
. "$here/support/script_setup.sh"
check() { "$rpmlint" -c "$here/support/rpmlint.toml" "$1"; }

cat >"$scratch/broken.rpmbuild" <<'RECIPE'
Name: broken
Version: 1
Release: 1
Summary: A package with no packager
License: MIT
Group: Development/Languages
BuildArch: noarch

%description
A package that rpmlint must reject.

%install
mkdir -p %{buildroot}/usr/share/broken
echo broken >%{buildroot}/usr/share/broken/file

%files
/usr/share/broken
RECIPE
# Built in a folder of its own under rpm's temporary folder, as the
# packages are: rpmbuild's scripts take its folders unquoted, and the
# scratch folder's path may have spaces.
top=$(mktemp -d "$("$rpmbuild" --eval '%{_tmppath}')/broken-rpmbuild.XXXXXX") || exit 1
trap 'rm -rf "$scratch" "$top"' EXIT
HOME=$scratch "$rpmbuild" -bb --quiet --define "_topdir $top" "$scratch/broken.rpmbuild" \
  >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
if check "$top/RPMS/noarch/broken-1-1.noarch.rpm" >"$scratch/broken.log" 2>&1; then
  echo "rpmlint passes a package without a Packager tag:"
  cat "$scratch/broken.log"
  exit 1
fi
grep -q 'E: no-packager-tag' "$scratch/broken.log" || {
  echo "rpmlint rejects the broken package, but not for its Packager tag:"
  cat "$scratch/broken.log"
  exit 1
}
check "$rpm"
