#!/bin/sh
# The whole test suite built and run as a distribution builds it, on
# another architecture: in a bare Debian 12 (or the release that --debian
# names, by its code name) of that architecture made with debootstrap
# --variant=minbase, from a clean clone of the commit checked out, with
# cmake's Release build and ctest; with --readme, as a newcomer builds it
# instead, with the README's own install line (and the package tools that
# HACKING names), its test command and the package workflow. ARCH is any Debian
# architecture: this machine's own and i386 on x86-64 (under setarch, so
# that the build sees i686) run natively; any other under qemu-user, which
# binfmt_misc hands its programs to (Debian packages qemu-user-static and
# binfmt-support). What the suite builds and tests with is installed where
# that architecture has it, and what is not is said. What did not run is
# listed with why; natively, that fails. Runs as root; needs the network to
# reach the Debian archive (DEBIAN_MIRROR, deb.debian.org by default).
# With --register, it only registers the emulators of the architectures
# named, as runs side by side need done once before they start.
# Usage: tests/chroot_suite.sh [--debian CODENAME] [--readme] ARCH [FOLDER]
#        tests/chroot_suite.sh --register ARCH...
set -u
register='' suite=bookworm readme=''
while :; do
  case ${1:-} in
  --register) register=yes && shift ;;
  --debian) suite=${2:-} && shift 2 ;;
  --readme) readme=yes && shift ;;
  *) break ;;
  esac
done
if [ $# = 0 ] || [ -z "$suite" ]; then
  echo "usage: tests/chroot_suite.sh [--debian CODENAME] [--readme] ARCH [FOLDER] | --register ARCH..."
  exit 2
fi
arch=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(git -C "$here" rev-parse --show-toplevel) || exit 1
. "$here/support/script_setup.sh"
root=${2:-$scratch/$arch}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
fail() { echo "chroot_suite $arch: $*"; exit 1; }
mounted=
unmount() { for m in $mounted; do umount -l "$m" 2>/dev/null; done; }
trap 'unmount; rm -rf "$scratch"' EXIT

[ "$(id -u)" = 0 ] || fail "needs root, for debootstrap and chroot"
command -v dpkg-architecture >/dev/null || fail "needs dpkg-architecture (Debian package dpkg-dev)"

# The emulator that runs the programs of architecture $1 here, by qemu's
# name for its CPU; none where they run natively: this machine's own, and
# i386 on amd64 (under setarch, so that the build sees i686).
emulator_of() {
  cpu=$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_CPU 2>/dev/null) ||
    { echo "chroot_suite $1: no such Debian architecture" >&2; exit 1; }
  host=$(dpkg --print-architecture)
  if [ "$1" = "$host" ] || { [ "$1" = i386 ] && [ "$host" = amd64 ]; }; then
    return
  fi
  case $cpu in
  i?86) echo qemu-i386 ;;
  powerpc64le) echo qemu-ppc64le ;;
  *) echo "qemu-$cpu" ;;
  esac
}

# The emulator $1 registered with binfmt_misc, which hands it the programs
# it runs (Debian packages qemu-user-static and binfmt-support). Each step
# is left alone where it is done, and a mount that fails because another
# has just made it is no failure; but runs side by side race all the same,
# so they are set up once before, with --register.
register() {
  [ -f /proc/sys/fs/binfmt_misc/status ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null ||
    [ -f /proc/sys/fs/binfmt_misc/status ] ||
    fail "cannot mount binfmt_misc, which runs $arch programs through qemu-user"
  enabled "$1" && return
  command -v update-binfmts >/dev/null ||
    fail "needs qemu-user-static and binfmt-support (Debian packages of those names)"
  update-binfmts --enable "$1" >/dev/null 2>&1
  enabled "$1" || fail "$1 is not registered with binfmt_misc (qemu-user-static, binfmt-support)"
}
enabled() { grep -qx enabled "/proc/sys/fs/binfmt_misc/$1" 2>/dev/null; }

if [ -n "$register" ]; then
  for arch in "$@"; do
    emulator=$(emulator_of "$arch") || exit 1
    [ -z "$emulator" ] || register "$emulator"
  done
  exit 0
fi

command -v debootstrap >/dev/null || fail "needs debootstrap (Debian package debootstrap)"
emulator=$(emulator_of "$arch") || exit 1
run='' native=''
if [ -z "$emulator" ]; then
  native=yes
  [ "$arch" = "$(dpkg --print-architecture)" ] || run=setarch\ i686
else
  register "$emulator"
fi

# Runs a step in the chroot, its output to the log named, which is shown
# if it fails.
step() {
  log=$1
  shift
  started=$(date +%s)
  # shellcheck disable=SC2086 # $run is a command's words, or none
  chroot "$root" $run sh -c "$*" >"$scratch/$log" 2>&1 || {
    echo "chroot_suite $arch: $log failed:"
    tail -n 60 "$scratch/$log"
    exit 1
  }
  echo "$arch: $log: $(($(date +%s) - started)) s"
}

started=$(date +%s)
debootstrap --variant=minbase --arch="$arch" "$suite" "$root" "$mirror" >"$scratch/debootstrap" 2>&1 || {
  tail -n 40 "$scratch/debootstrap"
  fail "debootstrap failed"
}
echo "$arch: debootstrap: $(($(date +%s) - started)) s"
mount -t proc proc "$root/proc" && mounted="$root/proc"
# Pseudo-terminals of the chroot's own, for the tests at a terminal.
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts" &&
  mounted="$root/dev/pts $mounted"
rm -f "$root/dev/ptmx" && ln -s pts/ptmx "$root/dev/ptmx"

# What the suite builds and tests with, as README names it, and the tools
# of the tests that a plain build runs, where the architecture has them;
# or, with --readme, the README's install line as it is written.
if [ -n "$readme" ]; then
  # shellcheck disable=SC2016 # the backquotes are README's
  install=$(sed -n 's/^`\(apt-get update && apt-get install [^`]*\)`$/\1/p' "$top/README.md")
  [ -n "$install" ] || fail "README.md has no install line"
  step packages "export DEBIAN_FRONTEND=noninteractive && : >/missing &&
    $install -y -q --no-install-recommends dpkg-dev lintian rpm rpmlint zip"
else
  step packages "export DEBIAN_FRONTEND=noninteractive && apt-get update -q &&
    : >/tools && : >/missing && for p in valgrind strace; do
      if apt-cache madison \$p | grep -q .; then echo \$p >>/tools; else echo \$p >>/missing; fi
    done &&
    apt-get install -y -q --no-install-recommends g++ cmake ninja-build libgtest-dev ncurses-term \$(cat /tools)"
fi
# What a Debian release lacks of the tests' tools, by architecture, as it
# is: a tool found missing that this does not name fails the run, as does
# one named that is there, so that no test goes missing unsaid.
lacks="bookworm/armel:valgrind"
named=$(for entry in $lacks; do [ "${entry%%:*}" != "$suite/$arch" ] || echo "${entry#*:}"; done)
found=$(cat "$root/missing")
[ "$found" = "$named" ] ||
  fail "Debian's $suite lacks '$(echo "$found" | tr '\n' ' ')' for $arch, where this script says '$(echo "$named" | tr '\n' ' ')'"
for tool in $named; do
  echo "$arch: Debian's $suite has no $tool for $arch: the tests that need it are left out"
done
git clone -q "$top" "$root/src" || fail "cannot clone $top"
if [ -n "$readme" ]; then
  # shellcheck disable=SC2016 # the backquotes are README's
  command=$(sed -n 's/^Build and run all tests: `\([^`]*\)`$/\1/p' "$top/README.md")
  [ -n "$command" ] || fail "README.md has no test command"
  step tests "cd /src && $command"
  step packages_workflow "cd /src && cmake --workflow --preset package"
  logs="$scratch/tests $scratch/packages_workflow"
  tested="$root/src/build/default $root/src/build/package"
else
  step build "cd /src && cmake -S . -B b -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build b"
  step tests "cd /src && ctest --test-dir b --output-on-failure -j 2"
  logs=$scratch/tests
  tested=$root/src/b
fi
# shellcheck disable=SC2086 # one file each
grep -h -E 'tests passed' $logs
# What did not run, and why, as the tests said it: a native architecture
# must run everything, an emulated one what its emulator allows.
# shellcheck disable=SC2086 # one file each
left_out=$(for log in $logs; do sed -n '/did not run:/,/^$/p' "$log"; done)
if [ -n "$left_out" ]; then
  echo "$left_out"
  echo "why, with how many tests said so:"
  for folder in $tested; do
    grep -h -A 1 -E ' Skipped$|^not run: ' "$folder/Testing/Temporary/LastTest.log"
  done | grep -v -E '^--$| Skipped$|^<end of output>$' | sort | uniq -c
  [ -z "$native" ] || fail "tests left out on a native architecture, which must run them all"
fi
