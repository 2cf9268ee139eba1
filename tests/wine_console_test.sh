#!/bin/sh
# The Windows program under Wine in a real terminal (tmux): both listings on
# the screen before the key, the wait for one key with no echo, exit 0.
# Usage: wine_console_test.sh COMMAND... PROGRAM.exe, COMMAND being what runs
# a Windows program of the build.
set -u
. "$(dirname "$0")/test_script.sh"
status=$scratch/status
: >"$status"
# A tmux server of the test's own, on a socket in its scratch folder: a
# child of this script, not a daemon, so that it ends with the test however
# the test ends, killed by CTest's timeout included.
tmux() { command tmux -S "$scratch/tmux" "$@"; }
tmux -D &
trap 'tmux kill-server 2>/dev/null; wait; rm -rf "$scratch"' EXIT
waited=0
until [ -S "$scratch/tmux" ]; do
  waited=$((waited + 1))
  [ "$waited" -le 100 ] || { echo "the tmux server did not start"; exit 1; }
  sleep 0.1
done

# shellcheck disable=SC2016 # expanded by the shell in the pane
tmux new-session -d -x 120 -y 10 sh -c '"$@"; echo $? > "$0"; sleep 30' "$status" "$@"

screen() { tmux capture-pane -p; }
waited=0
until screen | grep -q '0 1 4 9 16 25 36 49 64 81 *$'; do
  [ -s "$status" ] && { echo "it ended before a key was pressed:"; screen; exit 1; }
  waited=$((waited + 1))
  [ "$waited" -le 300 ] || { echo "the second listing never showed:"; screen; exit 1; }
  sleep 0.1
done
sleep 1
[ -s "$status" ] && { echo "it ended before a key was pressed"; exit 1; }

tmux send-keys q
waited=0
until [ -s "$status" ]; do
  waited=$((waited + 1))
  [ "$waited" -le 100 ] || { echo "one key did not end it:"; screen; exit 1; }
  sleep 0.1
done
[ "$(cat "$status")" = 0 ] || { echo "exit status $(cat "$status")"; exit 1; }
if screen | grep -q 'q'; then
  echo "the key was echoed:"; screen; exit 1
fi
echo "waited for one key, no echo, exit status 0"
