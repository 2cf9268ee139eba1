# shellcheck shell=sh
# Sourced first by every test script. The tools whose output a test reads
# speak as they do in the C locale, whatever the user's language. $scratch
# is a folder of the script's own, in TMPDIR (under CTest the build
# folder's), removed however the script ends: on a signal too, which dash
# otherwise ends it by without running the EXIT trap.
export LC_ALL=C
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Which of the outputs in the folder of $1 the file $2 holds, by name.
which_output() {
  for known in "$(dirname "$1")"/*.out; do
    if cmp -s "$known" "$2"; then
      basename "$known" .out
      return
    fi
  done
  echo "no known output: $(od -An -tx1 "$2" | head -n 3 | tr -s ' \n' ' ')..."
}
