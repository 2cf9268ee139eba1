#!/bin/sh
# The Windows program under Wine in a real terminal (tmux): both listings on
# the screen before the key, the wait for one key with no echo, exit 0.
# Usage: wine_console_test.sh COMMAND... PROGRAM.exe, COMMAND being what runs
# a Windows program of the build.
set -u
. "$(dirname "$0")/support/script_setup.sh"
status=$scratch/status
: >"$status"
# Runs the command given until it succeeds, a tenth of a second apart, at
# most $1 times more; false if it never does.
within() {
  tries=$1
  shift
  until "$@"; do
    [ "$tries" -gt 0 ] || return 1
    tries=$((tries - 1))
    sleep 0.1
  done
}
# A tmux server of the test's own: a child of this script, not a daemon, so
# that it ends with the test however the test ends, killed by CTest's
# timeout included. Its socket is where tmux keeps its own, not in the build
# folder: a socket's path has room for 107 bytes only, and a build in a deep
# folder, or one named in Cyrillic, takes them all.
sockets=$(mktemp -d "${TMUX_TMPDIR:-/tmp}/list_transform.XXXXXX") || exit 1
tmux() { command tmux -S "$sockets/tmux" "$@"; }
tmux -D &
trap 'tmux kill-server 2>/dev/null; wait; rm -rf "$scratch" "$sockets"' EXIT
within 100 test -S "$sockets/tmux" || { echo "the tmux server did not start"; exit 1; }

# shellcheck disable=SC2016 # expanded by the shell in the pane
tmux new-session -d -x 120 -y 10 sh -c '"$@"; echo $? > "$0"; sleep 30' "$status" "$@"

screen() { tmux capture-pane -p; }
# The second listing on the screen; an end before it fails at once.
shown() {
  [ -s "$status" ] && { echo "it ended before a key was pressed:"; screen; exit 1; }
  screen | grep -q '0 1 4 9 16 25 36 49 64 81 *$'
}
within 300 shown || { echo "the second listing never showed:"; screen; exit 1; }
sleep 1
[ -s "$status" ] && { echo "it ended before a key was pressed"; exit 1; }

tmux send-keys q
within 100 test -s "$status" || { echo "one key did not end it:"; screen; exit 1; }
[ "$(cat "$status")" = 0 ] || { echo "exit status $(cat "$status")"; exit 1; }
if screen | grep -q 'q'; then
  echo "the key was echoed:"; screen; exit 1
fi
echo "waited for one key, no echo, exit status 0"
