#!/bin/sh
# The packages as a user meets them, in the folder CPack wrote them to:
#   package_test.sh zip FOLDER COMMAND...  the ZIP unpacked into an empty folder, its
#                                          .exe run from there by COMMAND (Wine), on an
#                                          English Windows too, with and without the
#                                          opt-in manifest
#   package_test.sh tgz FOLDER             the .tar.gz unpacked, the program (hardened) and
#                                          its manual page where cmake --install puts them
#   package_test.sh deb FOLDER             the .deb installed, run from PATH, its manual
#                                          page found, then purged without a trace
# Each package must match its checksum file and carry the licence. Each time
# the program must write exactly its 94 bytes (95 on Windows, whose C
# runtime writes the line end as CR LF) and exit 0.
set -u
kind=$1 folder=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# To standard error, so that a failure inside $(...) is still shown; the
# caller's || exit ends the test then.
fail() { echo "$kind: $*" >&2; exit 1; }

. "$(dirname "$0")/expected_output.sh"
if [ "$kind" = zip ]; then
  expected_output '\r\n' > "$scratch/expected"
else
  expected_output '\n' > "$scratch/expected"
fi

# The one package of that kind in the folder, which matches the SHA-256
# checksum in the file beside it.
package() {
  set -- "$folder"/*."$1"
  [ $# = 1 ] && [ -f "$1" ] || fail "not one .$kind package in $folder: $*"
  [ -f "$1.sha256" ] || fail "no checksum file $1.sha256"
  (cd "$(dirname "$1")" && sha256sum --quiet --strict -c "$(basename "$1").sha256" >&2) ||
    fail "$1 does not match its checksum"
  echo "$1"
}

# Runs the program given, with standard input at its end; checks what it wrote.
check_run() {
  "$@" </dev/null >"$scratch/out" || fail "exit status $? from $*"
  cmp "$scratch/expected" "$scratch/out" || fail "$* wrote other bytes than expected"
}

case $kind in
zip)
  zip=$(package zip) || exit 1
  mkdir "$scratch/unpacked"
  (cd "$scratch/unpacked" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
  exe=$(ls "$scratch"/unpacked/*/list_transform.exe) || fail "no list_transform.exe in $zip"
  dir=$(dirname "$exe")
  [ -f "$dir/README.txt" ] || fail "no README.txt beside list_transform.exe"
  [ -f "$dir/LICENSE.txt" ] || fail "no LICENSE.txt beside list_transform.exe"
  (cd "$dir" && check_run "$@" list_transform.exe) || exit 1
  # The opt-in manifest: not in effect as unpacked, so that an English
  # Windows gets its own bytes; copied to list_transform.exe.manifest, the
  # bytes of a Russian Windows.
  [ -f "$dir/russian-code-pages.manifest" ] || fail "no russian-code-pages.manifest in $zip"
  grep -q 'russian-code-pages.manifest list_transform.exe.manifest' "$dir/README.txt" ||
    fail "README.txt does not say how to use the manifest"
  (cd "$dir" && env WINE_RUN_LOCALE=en_US.UTF-8 "$@" list_transform.exe </dev/null >"$scratch/out")
  cmp -s "$scratch/expected" "$scratch/out" && fail "the manifest is in effect as unpacked"
  cp "$dir/russian-code-pages.manifest" "$dir/list_transform.exe.manifest"
  (cd "$dir" && check_run env WINE_RUN_LOCALE=en_US.UTF-8 "$@" list_transform.exe) || exit 1
  ;;
tgz)
  tgz=$(package tar.gz) || exit 1
  mkdir "$scratch/unpacked"
  (cd "$scratch/unpacked" && tar xzf "$tgz") || fail "cannot unpack $tgz"
  top=$(ls -d "$scratch"/unpacked/*)
  [ -f "$top/share/man/man1/list_transform.1.gz" ] || fail "no share/man/man1/list_transform.1.gz"
  [ -f "$top/share/doc/list_transform/LICENSE" ] || fail "no share/doc/list_transform/LICENSE"
  check_run "$top/bin/list_transform"
  sh "$(dirname "$0")/hardening_test.sh" elf readelf objdump "$top/bin/list_transform" ||
    fail "the packaged program is not hardened"
  ;;
deb)
  deb=$(package deb) || exit 1
  name=$(dpkg-deb -f "$deb" Package) || fail "cannot read $deb"
  for field in Version Maintainer Section Priority Depends Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field field in $deb"
  done
  # Installing changes the machine: only as root, and never over a copy
  # that someone installed.
  [ "$(id -u)" = 0 ] || { echo "deb: needs root to install $deb"; exit 77; }
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'ok installed'; then
    echo "deb: $name is installed already; left alone"
    exit 77
  fi
  trap 'dpkg -P "$name" >/dev/null 2>&1; rm -rf "$scratch"' EXIT
  dpkg -i "$deb" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "dpkg -i failed"; }
  dpkg-query -L "$name" >"$scratch/files"
  [ "$(command -v list_transform)" = /usr/bin/list_transform ] || fail "not on PATH as /usr/bin/list_transform"
  check_run list_transform
  for doc in copyright changelog.gz; do
    [ -f "/usr/share/doc/$name/$doc" ] || fail "no /usr/share/doc/$name/$doc"
  done
  [ "$(man -w list_transform)" = /usr/share/man/man1/list_transform.1.gz ] ||
    fail "man -w found: $(man -w list_transform 2>&1)"
  dpkg -P "$name" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "dpkg -P failed"; }
  while read -r path; do
    # Folders such as /usr/bin stay for the other packages that use them.
    case $path in /. | /usr | /usr/bin | /usr/share | /usr/share/doc | /usr/share/man | /usr/share/man/man1) continue ;; esac
    [ -e "$path" ] && fail "left behind: $path"
  done <"$scratch/files"
  dpkg-query -W "$name" >/dev/null 2>&1 && fail "still known to dpkg"
  ;;
*)
  fail "no such kind"
  ;;
esac
echo "$kind: as expected"
