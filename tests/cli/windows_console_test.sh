#!/usr/bin/env bash
# windows_console_test.sh CLI.exe RUNNER...: lokracalc-cli.exe writing to a
# real console, as in a cmd window. wine gives a program a console when it
# runs on a terminal, which script(1) makes; the console draws the text on
# that terminal in UTF-8, its own cursor moves in between. Written as bytes,
# the program's UTF-8 would show as the console's code page reads it
# ("Łódź" as "┼ü├│d┼║"); written as text, it shows as typed, on standard
# output and on standard error alike, also where a character falls across
# two writes (an output longer than the program's buffers).
set -euo pipefail
cli=$1
shift
runner=("$@")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v script >/dev/null || { echo "script(1) is not installed (bsdutils)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# on_console ARGS...: what the console shows for `lokracalc-cli ARGS`, both
# outputs, without the console's cursor moves and carriage returns, on a
# terminal wide enough that no line wraps.
on_console() {
  local line
  line=$(printf '%q ' "${runner[@]}" "$cli" "$@")
  script -qc "stty cols 2000; $line" /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r'
}

{
  echo board,family,osc,bus
  for i in $(seq 1 1000); do echo "Łódź-$i,corvane,16,40"; done
} >boards.csv
shown=$(on_console find --input boards.csv --format csv)
rows=$(grep -c '^Łódź-[0-9]*,corvane,16,40,40,40.00000,' <<<"$shown" || true)
[ "$rows" = 1000 ] || fail "the console shows $rows of the 1000 rows with their board's name as typed"
! grep -q $'\xef\xbf\xbd' <<<"$shown" || fail "the console shows U+FFFD: a character cut in two"

shown=$(on_console oscillators --family halden --user-file Łódź.cfg)
grep -q "^note: --user-file: no user frequencies from '.*Łódź.cfg'" <<<"$shown" ||
  fail "standard error's note on the console does not name Łódź.cfg as typed: $shown"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "Windows console: the text shows as typed on standard output and standard error"
