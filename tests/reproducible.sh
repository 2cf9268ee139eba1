#!/bin/sh
# The packages (those each build lists in its packages.txt), their checksum
# files, both Windows programs and the source release, built twice from the
# commit checked out, must be the same bit for bit, however a rebuilder's
# machine differs. The first build is a clone built as it is. The second is
# another clone built with everything changed at once that can be changed
# here: the folder it is built in (its path with a space, an apostrophe and
# Cyrillic letters), the umask (077, the strictest a builder may have), the
# time zone (Pacific/Kiritimati, UTC+14), the locale (Russian), the number
# of jobs (1), the clock (400 days on, with faketime), the file system
# (tmpfs), and, run as root, the user and group (nobody), the host name
# and the order in which the file system lists a folder (shuffled by
# disorderfs, where FUSE works); each as the second build saw it is
# checked too. What cannot be changed here is said, not hidden. Where files
# differ, diffoscope (Debian package diffoscope-minimal) shows how.
#
# Then the distcheck: the first build's source release, unpacked in a fresh
# folder without git (inside another git repository, whose time it must not
# take), has its test suite pass and builds the same packages, as does the
# commit's git archive, a forge's tarball of it. And a
# SOURCE_DATE_EPOCH set by the caller is the time of every file of the .deb
# and of its changelog.
#
# Neither build is given SOURCE_DATE_EPOCH: the time is the last commit's.
# The .deb needs its maintainer named, as Debian's tools take it: DEBEMAIL
# as "Name <address>", or DEBFULLNAME and DEBEMAIL. These are inputs: the
# same for every build. With --all, a variation that cannot be tried here
# fails the check, as continuous integration runs it.
# Usage: tests/reproducible.sh [--all]
set -u
all=
case ${1:-} in
--all) all=1 ;;
"") ;;
*) echo "usage: tests/reproducible.sh [--all]"; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
top=$(git -C "$here" rev-parse --show-toplevel) || exit 1
. "$here/support/script_setup.sh"
unset SOURCE_DATE_EPOCH
mounted=
trap '[ -z "$mounted" ] || fusermount -u "$mounted"; rm -rf "$scratch"' EXIT
fail() { echo "reproducible: $*"; exit 1; }
# Says what failed, shows the end of its log $1, and ends the script.
failed() {
  echo "$2 failed:"
  tail -n 40 "$1"
  exit 1
}
# Says that a variation was not tried here, and why.
left_out=
not_tried() {
  echo "not tried: $1"
  left_out="$left_out
  $1"
}
# The times of the files in the .deb $1, each minute once.
deb_times() {
  dpkg-deb --fsys-tarfile "$1" | tar -tv --utc | awk '{print $4, $5}' | sort -u
}
case ${DEBEMAIL:-} in
*?\<*@*\>) ;;
*@*) [ -n "${DEBFULLNAME:-}" ] || fail "name the .deb's maintainer: DEBFULLNAME too, or DEBEMAIL=\"Name <address>\"" ;;
*) fail "name the .deb's maintainer: DEBEMAIL=\"Name <address>\", or DEBFULLNAME and DEBEMAIL" ;;
esac

presets="package package-windows package-windows-x86"

# What the build in $1 made: the packages that each preset's build lists in
# its packages.txt, and both Windows programs.
made() {
  for preset in $presets; do
    list=$1/build/$preset/packages.txt
    [ -s "$list" ] || fail "$list: the build says it made no packages"
    sed "s|^|$preset/|" "$list"
  done
  echo package-windows/list_transform.exe package-windows-x86/list_transform.exe
}

# Builds the packages in the source folder $1 (and the source release if $2
# is "release"), with what follows as the command to build under; the log
# is $1.log.
build() {
  folder=$1 release=$2
  shift 2
  steps=$presets
  [ "$release" = release ] && steps="$steps source-release"
  # What the build sees of the machine goes to $folder.saw first, a line
  # each: umask, clock, host name, user, time zone, locale.
  # shellcheck disable=SC2016 # expanded by the shell that builds
  "$@" sh -c '{ umask; date +%s; uname -n; id -u; echo "${TZ:-}"; echo "${LC_ALL:-}"; } >"$0.saw" &&
    cd "$0" && for p in $1; do cmake --preset "$p" && cmake --build --preset "$p" || exit 1; done' \
    "$folder" "$steps" >"$folder.log" 2>&1 || failed "$folder.log" "the build in $folder"
  built=$folder
}

# Line $2 of what the build in $1 saw (build()).
saw() { sed -n "$2p" "$1.saw"; }

# Compares the files named (as globs under build/) made in $1 and in $2,
# the build just made.
status=0
compare() {
  [ "$2" = "$built" ] || fail "compared $2, not the build just made, $built"
  for preset in $presets; do
    cmp -s "$1/build/$preset/packages.txt" "$2/build/$preset/packages.txt" || {
      echo "  the packages made differ: $2/build/$preset/packages.txt"
      status=1
    }
  done
  set -f # the globs are for compare_builds.sh to expand
  # shellcheck disable=SC2086 # one word each
  sh "$here/support/compare_builds.sh" "$1" "$2" $3 || status=1
  set +f
}

echo "The first build: a clone in $scratch/first"
git clone -q "$top" "$scratch/first" || exit 1
build "$scratch/first" release

# The second build's folder: on tmpfs where /dev/shm is one, seen through
# disorderfs where FUSE works, owned by nobody when run as root.
changed="another folder, its path with a space, an apostrophe and Cyrillic letters, umask 077, TZ=Pacific/Kiritimati, one job"
base=$scratch
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  base=$(mktemp -d /dev/shm/list_transform.XXXXXXXX) || exit 1
  trap '[ -z "$mounted" ] || fusermount -u "$mounted"; rm -rf "$scratch" "$base"' EXIT
  changed="$changed, tmpfs"
else
  not_tried "tmpfs (no writable tmpfs at /dev/shm)"
fi
mkdir -p "$base/under" "$scratch/second"
as=
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$scratch" "$base"
  chown 65534:65534 "$base/under"
  as="setpriv --reuid=65534 --regid=65534 --clear-groups"
  changed="$changed, user and group nobody"
else
  not_tried "another user and group (needs root)"
fi
# Another host name, which rpmbuild would write into the .rpm unless told
# not to: in a UTS namespace of its own, as root.
host=
printf '#!/bin/sh\nhostname another-builder && exec "$@"\n' >"$scratch/another_host"
chmod 755 "$scratch/another_host"
if [ "$(id -u)" = 0 ] && unshare --uts "$scratch/another_host" true 2>/dev/null; then
  host="unshare --uts $scratch/another_host"
  changed="$changed, host name another-builder"
else
  not_tried "another host name (needs root and a UTS namespace)"
fi
view=$base/under
if [ "$(id -u)" = 0 ] && command -v disorderfs >/dev/null &&
  disorderfs --shuffle-dirents=yes --multi-user=yes "$base/under" "$scratch/second" >/dev/null 2>&1; then
  mounted=$scratch/second
  view=$scratch/second
  changed="$changed, shuffled file order"
else
  not_tried "a shuffled file order (needs root, disorderfs and FUSE)"
fi
second="$view/g odd/it's Мои проекты/list_transform"
locale=C.UTF-8
if locale -a | grep -qix 'ru_RU.utf8'; then
  locale=ru_RU.UTF-8
else
  not_tried "the Russian locale (not installed); C.UTF-8 instead"
fi
changed="$changed, LC_ALL=$locale"
clock=
if ! command -v faketime >/dev/null; then
  not_tried "a later clock (Debian package faketime)"
elif ! why=$(faketime -f +400d true 2>&1); then
  # It keeps its state in /dev/shm, which may not be writable.
  not_tried "a later clock (faketime cannot run here: $(echo "$why" | head -n 1))"
else
  clock="faketime -f +400d"
  changed="$changed, the clock 400 days on"
fi
if [ -n "$all" ] && [ -n "$left_out" ]; then
  fail "--all: not every variation can be tried here:$left_out"
fi
home=$view/home
mkdir -p "$home" "$(dirname "$second")" &&
  git clone -q --no-hardlinks "$top" "$second" || exit 1
[ -z "$as" ] || chown -R 65534:65534 "$base/under"
echo "The second build, the same as the first? $changed:"
# shellcheck disable=SC2086 # the commands' words
build "$second" release $host $as env HOME="$home" TZ=Pacific/Kiritimati LC_ALL="$locale" \
  CMAKE_BUILD_PARALLEL_LEVEL=1 $clock sh -c 'umask 077 && exec "$@"' umask
# Each variation as the second build saw it, where it was tried: one left
# out of the command by mistake would pass the comparison unseen.
seen() {
  [ "$(saw "$second" "$1")" = "$3" ] || { echo "  the second build's $2: $(saw "$second" "$1"), not $3"; status=1; }
}
seen 1 umask 0077
seen 5 "time zone" Pacific/Kiritimati
seen 6 locale "$locale"
[ -z "$as" ] || seen 4 user 65534
[ -z "$host" ] || seen 3 "host name" another-builder
[ -z "$clock" ] || [ "$(saw "$second" 2)" -gt $(($(saw "$scratch/first" 2) + 399 * 86400)) ] ||
  { echo "  the second build's clock: $(saw "$second" 2), not 400 days after the first's"; status=1; }
compare "$scratch/first" "$second" "$(made "$scratch/first") source-release/list_transform-*.tar.gz"

# The distcheck, in a git repository of another time that holds the
# unpacked release, in a folder named as a user might.
outer="$scratch/another project's folder, Мой проект"
git init -q "$outer" &&
  GIT_AUTHOR_DATE=@1577836800 GIT_COMMITTER_DATE=@1577836800 \
    git -C "$outer" -c user.name=outer -c user.email=outer@example.org \
    commit -q --allow-empty -m "another project" || exit 1
set -- "$scratch"/first/build/source-release/list_transform-*.tar.gz
tar -xzf "$1" -C "$outer" || fail "cannot unpack $1"
unpacked=$(echo "$outer"/list_transform-*/)
unpacked=${unpacked%/}
echo "The distcheck, in $unpacked, from $(basename "$1")"
(cd "$unpacked" && cmake --workflow --preset default) >"$unpacked.suite.log" 2>&1 ||
  failed "$unpacked.suite.log" "the test suite of the source release"
echo "the test suite of the source release passed"
build "$unpacked" packages
echo "its packages, the same as the first build's?"
compare "$scratch/first" "$unpacked" "$(made "$scratch/first")"

# The tarball a forge makes of the commit with git archive, unpacked
# beside it: the packages built from it, without git, are the same too.
forge=$outer/forge
mkdir "$forge" || exit 1
git -C "$scratch/first" archive --format=tar HEAD | tar -x -C "$forge" ||
  fail "cannot make the commit's git archive"
build "$forge" packages
echo "the packages of the commit's git archive, the same as the first build's?"
compare "$scratch/first" "$forge" "$(made "$scratch/first")"

# A SOURCE_DATE_EPOCH that the caller sets is the time of everything in the
# .deb, and the time that the source release carries and is dated by.
(cd "$scratch/first" && SOURCE_DATE_EPOCH=1700000000 cmake --preset package -B build/epoch &&
  cmake --build build/epoch --target packages source_release) >"$scratch/epoch.log" 2>&1 ||
  failed "$scratch/epoch.log" "the build with SOURCE_DATE_EPOCH set"
set -- "$scratch"/first/build/epoch/list_transform-*[0-9].tar.gz
carried=$(tar -xzOf "$1" --wildcards '*/SOURCE_DATE_EPOCH')
[ "$carried" = 1700000000 ] || { echo "SOURCE_DATE_EPOCH=1700000000 not what the source release carries: $carried"; status=1; }
times=$(tar -tvzf "$1" --utc | awk '{print $4, $5}' | sort -u)
[ "$times" = "2023-11-14 22:13" ] || { echo "SOURCE_DATE_EPOCH=1700000000 not the source release's time: $times"; status=1; }
set -- "$scratch"/first/build/epoch/list-transform_*.deb
times=$(deb_times "$1")
[ "$times" = "2023-11-14 22:13" ] || { echo "SOURCE_DATE_EPOCH=1700000000 not the .deb's time: $times"; status=1; }
dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/list-transform/changelog.gz | gzip -dc |
  grep -q '  Tue, 14 Nov 2023 22:13:20 +0000$' || {
  echo "SOURCE_DATE_EPOCH=1700000000 not the changelog's date"
  status=1
}
[ "$status" = 1 ] || echo "SOURCE_DATE_EPOCH=1700000000: the time of every file of the .deb, of its changelog and of the source release, which carries it"

# The time follows the checkout: after a commit, building the packages again
# without configuring by hand gives them the new commit's time.
later=$(($(git -C "$scratch/first" log -1 --format=%ct) + 86400))
(cd "$scratch/first" && GIT_COMMITTER_DATE=@$later git -c user.name=later \
  -c user.email=later@example.org commit -q --allow-empty -m "a day later" &&
  cmake --build --preset package) >"$scratch/later.log" 2>&1 ||
  failed "$scratch/later.log" "the build after a new commit"
set -- "$scratch"/first/build/package/list-transform_*.deb
times=$(deb_times "$1")
expected=$(date -u -d @"$later" '+%Y-%m-%d %H:%M')
if [ "$times" = "$expected" ]; then
  echo "after a new commit, built again without configuring: the new commit's time"
else
  echo "after a new commit, built again without configuring: $times, not $expected"
  status=1
fi
exit "$status"
