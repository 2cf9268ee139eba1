#!/bin/sh
# A package as a user meets it, PACKAGE being the file the build made, in
# the build folder:
#   package_test.sh zip PACKAGE EXPECTED OBJDUMP COMMAND...
#     unpacked into an empty folder, its .exe (stripped) run from there by
#     COMMAND (Wine), on an English Windows too, with and without the
#     opt-in manifest; its text files with CR LF line ends, as Notepad
#     shows them, and its read-me telling the steps to read the headings
#   package_test.sh msi PACKAGE EXPECTED ZIP WINELOADER WINE_RUN
#     installed by msiexec in a fresh Wine prefix: the files of the ZIP of
#     the same build in its folder under Program Files, its program run, one
#     Start-menu entry that starts it, one entry under Apps with the version
#     and who to ask; removed without a trace, on disk or in the registry;
#     installed over an earlier version (the same package, made to say so),
#     which it replaces
#   package_test.sh tgz PACKAGE EXPECTED
#     unpacked, the program, its manual page and the licence where cmake
#     --install puts them
#   package_test.sh rpm PACKAGE EXPECTED RPM
#     listed by rpm -qlp, the libraries it needs found by rpm; installed
#     with RPM into a root folder of the test's own (without the
#     dependencies, which that root lacks), run, its manual page found,
#     then erased without a trace; where this user can neither be root nor
#     make a user namespace, which rpm then needs, not run
#   package_test.sh deb PACKAGE EXPECTED
#     installed into a root folder of the test's own, with this machine's
#     package database, so that its dependencies are checked against what
#     is installed here while nothing here changes; run, its manual page
#     found, then purged without a trace; its Installed-Size as
#     dpkg-gencontrol counts it
# Each package must match its checksum file, written as every sha256sum -c
# and shasum -c reads it; carry the licence; give every file the same modes
# whatever the umask; and leave no placeholder of the build's unfilled.
# The Linux program each installs is checked alike (check_installed): it
# runs, stripped and hardened, and man finds its page.
# Each time the program must exit 0 having written exactly the output in
# the folder EXPECTED for its code pages (1251_866.out, or 1252_437.out on
# an English Windows). Each check is first shown failing on what it must
# reject, the build's own unstripped program among them: a check that
# cannot fail proves nothing.
set -u
kind=$1 package=$2 expected=$3
shift 3
here=$(dirname "$0")
built=$(dirname "$package")
. "$here/support/script_setup.sh"
# To standard error, so that a failure inside $(...) is still shown.
fail() { echo "$kind: $*" >&2; exit 1; }
# Fails unless the check given, run on what follows, fails.
rejects() {
  if ("$@") >/dev/null 2>&1; then
    fail "the check $1 passes $2, which it must reject"
  fi
}

# The checksum file: one line, the sum, two spaces, the name.
check_checksum_file() {
  line=$(cat "$1.sha256")
  if [ "$(wc -l <"$1.sha256")" != 1 ] || ! echo "$line" | grep -Eqx "[0-9a-f]{64}  $(basename "$1")"; then
    fail "$1.sha256 is not one line of the sum, two spaces and the name: $line"
  fi
  (cd "$(dirname "$1")" && sha256sum --quiet --strict -c "$(basename "$1").sha256") ||
    fail "$1 does not match its checksum"
}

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
# The Windows program is stripped of its debug sections.
check_pe_stripped() {
  sections=$("$objdump" -h "$1") || fail "cannot read $1"
  if echo "$sections" | grep -q ' \.debug'; then
    fail "$1 keeps debug sections"
  fi
}

check_licence() { cmp -s "$1" "$here/../LICENSE" || fail "$1 is not the licence"; }

# Every line of a text file for Windows ends with CR LF.
check_crlf() {
  lines=$(wc -l <"$1")
  crlf=$(grep -c "$(printf '\r')\$" "$1")
  if [ "$lines" = 0 ] || [ "$lines" != "$crlf" ]; then
    fail "$1: $crlf of $lines lines end with CR LF"
  fi
}

# No @NAME@ of the build's is left unfilled in a text file.
check_filled() {
  left=$(grep -Eo '@[A-Za-z_]+@' "$1" | head -n 3)
  [ -z "$left" ] || fail "$1 leaves $(echo "$left" | tr '\n' ' ')unfilled"
}
# The manual page names the version in its footer.
check_page_version() {
  grep -q "^\.TH .*\"list_transform $2\"" "$1" || fail "$1 names no version $2 in its footer"
}

# The modes of an archive's entries, as tar -tv lists them on standard
# input: folders rwxr-xr-x, files rw-r--r--, the program rwxr-xr-x.
check_modes() {
  odd=$(grep -Ev '^(drwxr-xr-x .*/|-rw-r--r-- .*|-rwxr-xr-x .*/bin/list_transform)$' | head -n 3)
  [ -z "$odd" ] || fail "modes that depend on who built it: $odd"
}

# The program as installed under the prefix $1 (bin, share/man), as its
# user meets it: run, it writes the Russian listing; stripped and hardened
# as it was built; its manual page found by man, filled in, naming the
# version $2.
check_installed() {
  check_run 1251_866 "$1/bin/list_transform"
  check_stripped "$1/bin/list_transform"
  sh "$here/hardening_test.sh" elf-program readelf "$1/bin/list_transform" ||
    fail "the packaged program is not hardened"
  found=$(man -M "$1/share/man" -w list_transform 2>&1)
  [ "$found" = "$1/share/man/man1/list_transform.1.gz" ] || fail "man -w found: $found"
  gzip -dc "$1/share/man/man1/list_transform.1.gz" >"$scratch/page"
  check_filled "$scratch/page"
  check_page_version "$scratch/page" "$2"
}

# The one folder the archive $1 unpacks into, named as the archive is but
# for its suffix $2.
unpack() {
  mkdir "$scratch/unpacked"
  # In a UTF-8 locale: in the C locale, cmake -E tar unpacks nothing, and
  # says nothing, where the paths have letters outside ASCII.
  (cd "$scratch/unpacked" && LC_ALL=C.UTF-8 cmake -E tar xf "$1") || fail "cannot unpack $1"
  top=$(basename "$1" ".$2")
  found=$(ls "$scratch/unpacked")
  [ "$found" = "$top" ] || fail "it unpacks into $(echo "$found" | tr '\n' ' '), not one folder $top"
  echo "$scratch/unpacked/$top"
}

[ -f "$package" ] || fail "not made: $package"
[ -f "$package.sha256" ] || fail "no checksum file $package.sha256"
check_checksum_file "$package"
cp "$package" "$scratch/one-space"
printf '%s %s\n' "$(cut -d ' ' -f 1 "$package.sha256")" one-space >"$scratch/one-space.sha256"
rejects check_checksum_file "$scratch/one-space"
rejects check_licence "$here/../README.md"
rejects check_filled "$here/../doc/list_transform.1.in"
case $kind in
zip | msi) ;;
*) rejects check_stripped "$built/list_transform" ;;
esac

case $kind in
zip)
  objdump=$1
  shift
  dir=$(unpack "$package" zip) || exit 1
  for file in list_transform.exe README.txt LICENSE.txt russian-code-pages.manifest; do
    [ -f "$dir/$file" ] || fail "no $file in $package"
  done
  check_pe_stripped "$dir/list_transform.exe"
  rejects check_pe_stripped "$built/list_transform.exe"
  tr -d '\r' <"$dir/LICENSE.txt" >"$scratch/licence"
  check_licence "$scratch/licence"
  for file in README.txt LICENSE.txt russian-code-pages.manifest; do
    check_crlf "$dir/$file"
    check_filled "$dir/$file"
  done
  rejects check_crlf "$here/../LICENSE"
  (cd "$dir" && check_run 1251_866 "$@" list_transform.exe) || exit 1
  # The opt-in manifest: not in effect as unpacked, so that an English
  # Windows gets its own bytes; copied to list_transform.exe.manifest, the
  # bytes of a Russian Windows, in a console switched to code page 866.
  # Each step a line of its own, as the user types it.
  tr -d '\r' <"$dir/README.txt" | sed 's/^[[:space:]]*//' >"$scratch/readme"
  for step in 'copy russian-code-pages.manifest list_transform.exe.manifest' \
    'copy /b list_transform.exe +,,' 'chcp 866'; do
    grep -Fqx "$step" "$scratch/readme" || fail "README.txt does not tell this step: $step"
  done
  (cd "$dir" && check_run 1252_437 env WINE_RUN_LOCALE=en_US.UTF-8 "$@" list_transform.exe) ||
    exit 1
  cp "$dir/russian-code-pages.manifest" "$dir/list_transform.exe.manifest"
  (cd "$dir" && check_run 1251_866 env WINE_RUN_LOCALE=en_US.UTF-8 "$@" list_transform.exe) ||
    exit 1
  ;;
msi)
  zip=$1 loader=$2 wine_run=$3
  # The files it must install, the same bytes: the ZIP's, of the same build.
  staged=$(unpack "$zip" zip) || exit 1
  version=$(basename "$package" | sed -n 's/^list_transform-\(.*\)-win[0-9]*\.msi$/\1/p')
  # A value of its Property table.
  property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2	//p"; }
  [ "$(property "$package" ProductVersion)" = "$version" ] ||
    fail "its ProductVersion is $(property "$package" ProductVersion), not $version"
  product=$(property "$package" ProductCode)
  # Installed for the machine under its Program Files: the 64-bit one's, or
  # the 32-bit one's, which a 64-bit Windows names (x86).
  template=$(msiinfo suminfo "$package" | sed -n 's/^Template: //p')
  case $template in
  x64\;*) view=64 folder='Program Files' ;;
  *) view=32 folder='Program Files (x86)' ;;
  esac

  # Wine in a fresh prefix of the test's own, ended with the test, and
  # without the menu entries it would otherwise make for the desktop.
  prefix=$scratch/prefix
  wine() {
    env WINEPREFIX="$prefix" WINELOADER="$loader" HOME="$scratch" \
      WINEDLLOVERRIDES=winemenubuilder.exe=d "$wine_run" "$@"
  }
  trap 'env WINEPREFIX="$prefix" "$wine_run" --stop; rm -rf "$scratch"' EXIT
  mkdir "$prefix"
  wine wineboot || fail "no Wine prefix"
  [ -d "$prefix/drive_c/$folder" ] || folder='Program Files' # a 32-bit Windows
  dir=$prefix/drive_c/$folder/list_transform
  program="C:\\$folder\\list_transform\\list_transform.exe"
  # What the prefix holds, but for the folder where Windows keeps the
  # packages it installed, which it always has.
  contents() {
    (cd "$prefix/drive_c" && find . -path ./windows/Installer -prune -o -print | LC_ALL=C sort)
  }
  contents >"$scratch/found"
  msiexec() { wine msiexec "$@" /qn || fail "msiexec $* /qn: exit status $?"; }
  # The entry under Apps (Uninstall) for the product code $1.
  entry() {
    wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /reg:$view 2>/dev/null |
      tr -d '\r'
  }
  value() { entry "$1" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
  # The products installed whose entry names them list_transform.
  entries() {
    wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /reg:$view 2>/dev/null |
      tr -d '\r' | sed -n 's/.*\\Uninstall\\\({.*}\)$/\1/p' | while read -r code; do
      [ "$(value "$code" DisplayName)" != list_transform ] || echo "$code"
    done
  }

  # The package $1 installed, as its product $2 of the version $3: the
  # staged files in its folder, the program writing the Russian listing,
  # one Start-menu entry that starts it, one entry under Apps with the
  # version and who to ask.
  check_install() {
    msiexec /i "$1"
    diff -r "$staged" "$dir" >"$scratch/diff" 2>&1 || fail "installed otherwise: $(cat "$scratch/diff")"
    check_run 1251_866 wine "$program"
    links=$(cd "$prefix/drive_c" && find . -name '*.lnk' -path '*/Start Menu/Programs/*')
    { [ "$(printf '%s' "$links" | grep -c .)" = 1 ] && [ "$(basename "$links")" = list_transform.lnk ]; } ||
      fail "its Start-menu entries: $(echo "${links:-none}" | tr '\n' ' ')not one list_transform.lnk"
    grep -aFq "$program" "$prefix/drive_c/$links" || fail "$links does not start $program"
    listed=$(entries)
    [ "$listed" = "$2" ] || fail "its entries under Apps: $(echo "$listed" | tr "\n" " ")not $2 alone"
    [ "$(value "$2" DisplayVersion)" = "$3" ] || fail "its entry under Apps: version $(value "$2" DisplayVersion), not $3"
    contact=$(value "$2" Contact)
    echo "$contact" | grep -Eqx '[^<>]*[^<> ] <[^<> ]+@[^<> ]+>' || fail "its entry under Apps: contact $contact"
    [ "$(value "$2" Publisher)" = "${contact% <*}" ] ||
      fail "its entry under Apps: publisher $(value "$2" Publisher), not ${contact% <*}"
  }
  # The product $1 removed: the prefix as found, and nothing of it in the
  # registry, which Wine writes once its server ends.
  check_removal() {
    msiexec /x "$1"
    contents | diff "$scratch/found" - >"$scratch/diff" || fail "left behind by the removal: $(cat "$scratch/diff")"
    env WINEPREFIX="$prefix" "$wine_run" --stop
    left=$(grep -il -e list_transform -e "$1" "$prefix"/*.reg)
    [ -z "$left" ] || fail "left behind in the registry by the removal: $left"
  }
  msibuild() { command msibuild "$@" || fail "msibuild $*"; }
  # The package as an earlier version, $2, with a product code of its own,
  # $3, and the upgrade code $4 (the package's, unless given): its own
  # Property and Upgrade tables, those codes and its version replaced.
  earlier() {
    cp "$package" "$1"
    upgrade=$(property "$package" UpgradeCode)
    was=$(echo "$version" | sed 's/\./\\./g')
    for table in Property Upgrade; do
      msiinfo export "$package" $table | tr -d '\r' |
        sed "s/	$was	/	$2	/g; s/	$was\$/	$2/; s/$product/$3/; s/$upgrade/${4:-$upgrade}/" >"$scratch/$table.idt"
      msibuild "$1" -i "$scratch/$table.idt"
    done
    msibuild "$1" -s "list_transform $2" earlier "$template" "$3"
  }
  # An earlier version $1 (product $2) installed, then the package: one
  # copy is left, the package's.
  check_upgrade() {
    msiexec /i "$1"
    listed=$(entries)
    [ "$listed" = "$2" ] || fail "the earlier version's entries under Apps: $(echo "$listed" | tr "\n" " ")not $2 alone"
    check_install "$package" "$product" "$version"
  }
  # With the package installed, an earlier version $1 is refused, and the
  # package left as it was.
  check_refused() {
    if wine msiexec /i "$1" /qn; then
      fail "an earlier version installs over it"
    fi
    listed=$(entries)
    [ "$listed" = "$product" ] || fail "its entries under Apps, an earlier version refused: $(echo "$listed" | tr "\n" " ")"
  }
  # A copy of the package, $1, changed by the SQL query $2.
  broken() {
    cp "$package" "$1"
    msibuild "$1" -q "$2"
  }

  check_install "$package" "$product" "$version"
  rejects check_run 1252_437 wine "$program"
  # The manifest copied beside the program, as README.txt tells, goes with
  # it too.
  cp "$dir/russian-code-pages.manifest" "$dir/list_transform.exe.manifest"
  check_removal "$product"
  earlier_product='{00000000-0000-0000-0000-000000000001}'
  earlier "$scratch/earlier.msi" 0.0.1 "$earlier_product"
  check_upgrade "$scratch/earlier.msi" "$earlier_product"
  check_refused "$scratch/earlier.msi"
  check_removal "$product"
  # Each check fails on a package broken for it, which is then removed.
  broken "$scratch/no_readme.msi" "UPDATE File SET FileName = 'README2.txt' WHERE File = 'README_txt'"
  broken "$scratch/no_entry.msi" "DELETE FROM Shortcut"
  broken "$scratch/no_version.msi" "UPDATE Property SET Value = '$version.1' WHERE Property = 'ProductVersion'"
  broken "$scratch/no_publisher.msi" "UPDATE Property SET Value = 'Somebody' WHERE Property = 'Manufacturer'"
  broken "$scratch/elsewhere.msi" "UPDATE Shortcut SET Target = '[#README_txt]'"
  for bad in no_readme no_entry elsewhere no_version no_publisher; do
    rejects check_install "$scratch/$bad.msi" "$product" "$version"
    check_removal "$product"
  done
  earlier "$scratch/unrelated.msi" 0.0.1 "$earlier_product" '{00000000-0000-0000-0000-000000000002}'
  rejects check_upgrade "$scratch/unrelated.msi" "$earlier_product"
  msiexec /x "$earlier_product"
  check_removal "$product"
  earlier "$scratch/unguarded.msi" 0.0.1 "$earlier_product"
  msibuild "$scratch/unguarded.msi" -q "DELETE FROM LaunchCondition"
  msiexec /i "$package"
  rejects check_refused "$scratch/unguarded.msi"
  msiexec /x "$earlier_product"
  check_removal "$product"
  # A package that leaves the copied manifest behind, and its folder, which
  # are then removed by hand.
  broken "$scratch/no_copy_removed.msi" "DELETE FROM RemoveFile"
  msiexec /i "$scratch/no_copy_removed.msi"
  cp "$dir/russian-code-pages.manifest" "$dir/list_transform.exe.manifest"
  rejects check_removal "$product"
  rm -r "$dir"
  contents | diff "$scratch/found" - || fail "the copied manifest removed by hand, more is left"
  # Last, as they leave something behind, each kept for good
  # (msidbComponentAttributesPermanent): a value in the registry, in a
  # component of its own, then the program.
  attributes=$(msiinfo export "$package" Component | awk -F '\t' '$1 == "list_transform_exe" {print $4}')
  broken "$scratch/kept_value.msi" "INSERT INTO Component (Component, ComponentId, Directory_, Attributes, KeyPath) VALUES ('kept', '{00000000-0000-0000-0000-000000000003}', 'TARGETDIR', $((attributes + 16 + 4)), 'kept')"
  msibuild "$scratch/kept_value.msi" -q "INSERT INTO Registry (Registry, Root, \`Key\`, Name, Value, Component_) VALUES ('kept', 2, 'Software\\list_transform', 'kept', 'yes', 'kept')"
  msibuild "$scratch/kept_value.msi" -q "INSERT INTO FeatureComponents (Feature_, Component_) VALUES ('Complete', 'kept')"
  msiexec /i "$scratch/kept_value.msi"
  rejects check_removal "$product"
  broken "$scratch/kept.msi" \
    "UPDATE Component SET Attributes = $((attributes + 16)) WHERE Component = 'list_transform_exe'"
  msiexec /i "$scratch/kept.msi"
  rejects check_removal "$product"
  ;;
tgz)
  version=$(basename "$package" | sed -n 's/^list_transform-\(.*\)-Linux\.tar\.gz$/\1/p')
  top=$(unpack "$package" tar.gz) || exit 1
  tar -tvzf "$package" | awk '{print $1, $6}' | check_modes
  printf 'drwxr-x--- list_transform/\n' | rejects check_modes
  # What the archive unpacked into $1 holds, and its program does.
  check_tree() {
    check_installed "$1" "$version"
    check_licence "$1/share/doc/list_transform/LICENSE"
  }
  check_tree "$top"
  rejects check_page_version "$here/../doc/list_transform.1.in" "$version"
  # The same with a licence file that holds something else, the .deb's
  # copyright file say: a check that found a file there would pass it.
  cp -R "$top" "$scratch/other_licence"
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nLicense: Expat\n' \
    >"$scratch/other_licence/share/doc/list_transform/LICENSE"
  rejects check_tree "$scratch/other_licence"
  ;;
deb)
  name=$(dpkg-deb -f "$package" Package) || fail "cannot read $package"
  for field in Version Maintainer Section Priority Depends Description Installed-Size; do
    [ -n "$(dpkg-deb -f "$package" "$field")" ] || fail "no $field field"
  done
  version=$(dpkg-deb -f "$package" Version)
  maintainer=$(dpkg-deb -f "$package" Maintainer)
  echo "$maintainer" | grep -Eqx '[^<>]*[^<> ] <[^<> ]+@[^<> ]+>' ||
    fail "the maintainer is not one name and one address: $maintainer"
  dpkg-deb --fsys-tarfile "$package" | tar -tv | awk '{print $1, $6}' | check_modes
  # Installed-Size as dpkg-gencontrol counts it in a package's build folder,
  # here the package's files unpacked beside an empty DEBIAN.
  gencontrol=$scratch/gencontrol
  mkdir -p "$gencontrol/debian/$name/DEBIAN"
  dpkg-deb -x "$package" "$gencontrol/debian/$name"
  printf 'Source: %s\nMaintainer: %s\n\nPackage: %s\nArchitecture: any\nDescription: -\n -\n' \
    "$name" "$maintainer" "$name" >"$gencontrol/debian/control"
  printf '%s (%s) unstable; urgency=medium\n\n  * -\n\n -- %s  Thu, 01 Jan 2026 00:00:00 +0000\n' \
    "$name" "$version" "$maintainer" >"$gencontrol/debian/changelog"
  size=$(cd "$gencontrol" && dpkg-gencontrol -p"$name" -P"debian/$name" -O 2>/dev/null |
    sed -n 's/^Installed-Size: //p')
  if [ -z "$size" ] || [ "$(dpkg-deb -f "$package" Installed-Size)" != "$size" ]; then
    fail "Installed-Size $(dpkg-deb -f "$package" Installed-Size), where dpkg-gencontrol says ${size:-nothing}"
  fi

  root=$scratch/root
  db=$root/var/lib/dpkg
  mkdir -p "$db/info" "$db/updates"
  cp /var/lib/dpkg/status "$db/"
  cp /var/lib/dpkg/info/*.list "$db/info/"
  # With the folders of the programs dpkg looks for (ldconfig,
  # start-stop-daemon), which a user's PATH on Debian lacks.
  dpkg() {
    HOME=$scratch PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin command dpkg --root="$root" \
      --log=/dev/null --force-not-root --force-script-chrootless "$@" >"$scratch/log" 2>&1 ||
      { cat "$scratch/log"; fail "dpkg $*"; }
  }
  dpkg -i "$package"
  check_installed "$root/usr" "$version"
  doc=$root/usr/share/doc/$name
  [ -f "$doc/changelog.gz" ] || fail "no /usr/share/doc/$name/changelog.gz"
  # The copyright file carries the licence word for word, as its License
  # paragraph: every line indented by a space, an empty line as " .".
  [ -f "$doc/copyright" ] || fail "no /usr/share/doc/$name/copyright"
  check_filled "$doc/copyright"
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
rpm)
  rpm=$1
  # By its name, from its folder: rpm reads the package's path as a
  # pattern, in which a space or an apostrophe means something else.
  cd "$built" || fail "cannot go to $built"
  package=./$(basename "$package")
  version=$(basename "$package" | sed -n 's/^list_transform-\(.*\)-[0-9]*\.[^.]*\.rpm$/\1/p')
  # What it holds, where INSTALL.md says, and nothing else.
  listed=$("$rpm" -qlp "$package" | tr '\n' ' ') || fail "cannot read $package"
  holds="/usr/bin/list_transform /usr/share/licenses/list_transform /usr/share/licenses/list_transform/LICENSE /usr/share/man/man1/list_transform.1.gz "
  [ "$listed" = "$holds" ] || fail "it holds $listed, not $holds"
  "$rpm" -qlvp "$package" | awk '{print $1, $9 ($1 ~ /^d/ ? "/" : "")}' | check_modes
  # The licence marked as one (%license), as rpmlint and Fedora expect.
  licences=$("$rpm" -qp --licensefiles "$package")
  [ "$licences" = /usr/share/licenses/list_transform/LICENSE ] ||
    fail "its licence files are ${licences:-none}, not /usr/share/licenses/list_transform/LICENSE"
  # The libraries it needs, as rpm found them in the program.
  requires=$("$rpm" -qp --requires "$package")
  for library in 'libc.so.6()' 'libstdc++.so.6()'; do
    echo "$requires" | grep -Fq "$library" || fail "it does not require $library: $requires"
  done
  "$rpm" -qp --changelog "$package" | grep -qx -- "- Release $version." ||
    fail "no changelog entry for $version"

  # Installed into a root of its own, which has no C library, hence
  # --nodeps; run, its manual page found, then erased without a trace.
  root=$scratch/root
  mkdir "$root"
  rpm() {
    HOME=$scratch command "$rpm" --root="$root" --dbpath=/rpmdb "$@" >"$scratch/log" 2>&1 ||
      { cat "$scratch/log"; fail "rpm $*"; }
  }
  # rpm goes into that root by chroot: as root, or, for another user, in a
  # user namespace of its own, which a machine may refuse (inside a chroot,
  # where distributions build, it always does).
  if [ "$(id -u)" != 0 ] && ! unshare --user --map-root-user true 2>/dev/null; then
    echo "not run: installing the .rpm into a root of its own needs root, or a user namespace, which this user cannot make here"
    exit 0
  fi
  rpm --initdb
  rpm -i --nodeps "$package"
  check_installed "$root/usr" "$version"
  check_licence "$root/usr/share/licenses/list_transform/LICENSE"
  rpm -e list_transform
  # What the root holds but for the database and the folders rpm made for
  # the files, which a real system's own packages hold.
  left=$(cd "$root" && find . -path ./rpmdb -prune -o ! -type d -print -o -name list_transform -print)
  [ -z "$left" ] || fail "left behind by the erase: $left"
  ;;
*)
  fail "no such kind"
  ;;
esac
echo "$kind: as expected"
