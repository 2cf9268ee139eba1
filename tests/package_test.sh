#!/bin/sh
# A package as a user meets it, PACKAGE being the file the build made:
#   package_test.sh zip PACKAGE EXPECTED COMMAND...
#     unpacked into an empty folder, its .exe run from there by COMMAND
#     (Wine), on an English Windows too, with and without the opt-in
#     manifest
#   package_test.sh tgz PACKAGE EXPECTED
#     unpacked, the program (hardened) and its manual page where
#     cmake --install puts them
#   package_test.sh deb PACKAGE EXPECTED
#     installed into a root folder of the test's own, with this machine's
#     package database, so that its dependencies are checked against what
#     is installed here while nothing here changes; run, its manual page
#     found, then purged without a trace
# Each package must match its checksum file and carry the licence. Each
# time the program must exit 0 having written exactly the output in the
# folder EXPECTED for its code pages (1251_866.out, or 1252_437.out on an
# English Windows).
set -u
kind=$1 package=$2 expected=$3
shift 3
here=$(dirname "$0")
. "$here/support/script_setup.sh"
# To standard error, so that a failure inside $(...) is still shown.
fail() { echo "$kind: $*" >&2; exit 1; }

[ -f "$package" ] || fail "not made: $package"
[ -f "$package.sha256" ] || fail "no checksum file $package.sha256"
(cd "$(dirname "$package")" && sha256sum --quiet --strict -c "$(basename "$package").sha256") ||
  fail "$package does not match its checksum"

# Runs the program given, with standard input at its end, and checks what it
# wrote against the output of the code pages named.
check_run() {
  pages=$1
  shift
  "$@" </dev/null >"$scratch/out" || fail "exit status $? from $*"
  cmp -s "$expected/$pages.out" "$scratch/out" ||
    fail "$* wrote $(which_output "$expected/$pages.out" "$scratch/out"), not $pages"
}

# The Linux program is stripped as Debian's dh_strip strips it: without the
# compilers' names (.comment) or an empty .note, which nobody running it needs.
check_stripped() {
  sections=$(readelf -SW "$1") || fail "cannot read $1"
  if echo "$sections" | grep -Eq '\] \.(comment|note) '; then
    fail "$1 keeps a .comment or .note section"
  fi
}

# The one folder an archive unpacks into, named as the archive is.
unpack() {
  mkdir "$scratch/unpacked"
  (cd "$scratch/unpacked" && cmake -E tar xf "$package") || fail "cannot unpack $package"
  top=$(basename "$package" ".$1")
  found=$(ls "$scratch/unpacked")
  [ "$found" = "$top" ] || fail "it unpacks into $(echo "$found" | tr '\n' ' '), not one folder $top"
  echo "$scratch/unpacked/$top"
}

case $kind in
zip)
  dir=$(unpack zip) || exit 1
  for file in list_transform.exe README.txt LICENSE.txt russian-code-pages.manifest; do
    [ -f "$dir/$file" ] || fail "no $file in $package"
  done
  (cd "$dir" && check_run 1251_866 "$@" list_transform.exe) || exit 1
  # The opt-in manifest: not in effect as unpacked, so that an English
  # Windows gets its own bytes; copied to list_transform.exe.manifest, the
  # bytes of a Russian Windows.
  for step in 'copy russian-code-pages.manifest list_transform.exe.manifest' \
    'copy /b list_transform.exe +,,'; do
    grep -qF "$step" "$dir/README.txt" || fail "README.txt does not say how to use the manifest: $step"
  done
  (cd "$dir" && check_run 1252_437 env WINE_RUN_LOCALE=en_US.UTF-8 "$@" list_transform.exe) ||
    exit 1
  cp "$dir/russian-code-pages.manifest" "$dir/list_transform.exe.manifest"
  (cd "$dir" && check_run 1251_866 env WINE_RUN_LOCALE=en_US.UTF-8 "$@" list_transform.exe) ||
    exit 1
  ;;
tgz)
  top=$(unpack tar.gz) || exit 1
  [ -f "$top/share/man/man1/list_transform.1.gz" ] || fail "no share/man/man1/list_transform.1.gz"
  cmp -s "$top/share/doc/list_transform/LICENSE" "$here/../LICENSE" ||
    fail "share/doc/list_transform/LICENSE is not the licence"
  check_run 1251_866 "$top/bin/list_transform"
  check_stripped "$top/bin/list_transform"
  sh "$here/hardening_test.sh" elf fortify readelf objdump "$top/bin/list_transform" ||
    fail "the packaged program is not hardened"
  ;;
deb)
  name=$(dpkg-deb -f "$package" Package) || fail "cannot read $package"
  for field in Version Maintainer Section Priority Depends Description; do
    [ -n "$(dpkg-deb -f "$package" "$field")" ] || fail "no $field field"
  done
  maintainer=$(dpkg-deb -f "$package" Maintainer)
  echo "$maintainer" | grep -Eqx '[^<>]*[^<> ] <[^<> ]+@[^<> ]+>' ||
    fail "the maintainer is not one name and one address: $maintainer"

  root=$scratch/root
  db=$root/var/lib/dpkg
  mkdir -p "$db/info" "$db/updates"
  cp /var/lib/dpkg/status "$db/"
  cp /var/lib/dpkg/info/*.list "$db/info/"
  dpkg() {
    HOME=$scratch command dpkg --root="$root" --log=/dev/null --force-not-root \
      --force-script-chrootless "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "dpkg $*"; }
  }
  dpkg -i "$package"
  check_run 1251_866 "$root/usr/bin/list_transform"
  check_stripped "$root/usr/bin/list_transform"
  [ "$(man -M "$root/usr/share/man" -w list_transform)" = "$root/usr/share/man/man1/list_transform.1.gz" ] ||
    fail "man -w found: $(man -M "$root/usr/share/man" -w list_transform 2>&1)"
  doc=$root/usr/share/doc/$name
  [ -f "$doc/changelog.gz" ] || fail "no /usr/share/doc/$name/changelog.gz"
  # The copyright file carries the licence word for word, as its License
  # paragraph: every line indented by a space, an empty line as " .".
  [ -f "$doc/copyright" ] || fail "no /usr/share/doc/$name/copyright"
  sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 >"$scratch/paragraph"
  if grep -Evq '^ .*[^[:space:]]' "$scratch/paragraph"; then
    fail "the copyright file's licence has a line that is blank or not indented by a space"
  fi
  sed 's/^ //; s/^\.$//' "$scratch/paragraph" >"$scratch/licence"
  sed '1,/^Copyright/d' "$here/../LICENSE" | sed '1{/^$/d;}' | cmp -s - "$scratch/licence" ||
    fail "the copyright file does not carry the licence as it is"

  dpkg -P "$name"
  left=$(cd "$root" && find . -path ./var -prune -o ! -name . -print)
  [ -z "$left" ] || fail "left behind by the purge: $left"
  ;;
*)
  fail "no such kind"
  ;;
esac
echo "$kind: as expected"
