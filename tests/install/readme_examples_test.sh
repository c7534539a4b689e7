#!/usr/bin/env bash
# readme_examples_test.sh FILE CLI: runs every example of FILE, an indented
# line "    $ COMMAND" (lokracalc-cli, with a pipe or a redirection after it,
# say), with lokracalc-cli being CLI, and compares what it prints with the indented lines
# below it, up to the next example or the block's end. The examples run one
# after another in one empty folder, so a later one may read a file an earlier
# one wrote. Standard error counts as printed. EXAMPLE_PROMPT sets the prompt
# (default "$ "; the Windows README's is "> "); line ends may be "\r\n".
set -euo pipefail
file=$(realpath "$1") cli=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
ln -s "$cli" "$work/bin/lokracalc-cli"
failures=0 examples=0

check() {   # check COMMAND EXPECTED
  local got rc=0
  got=$(cd "$work/run" && PATH="$work/bin:$PATH" LC_ALL=C.UTF-8 bash -c "$1" 2>&1) || rc=$?
  examples=$((examples + 1))
  # What it prints is the example; the exit code is not shown (decode's 1
  # for a failed check is an example's point).
  if [ "$got" != "$2" ]; then
    failures=$((failures + 1))
    echo "FAIL: \$ $1 (exit $rc; < the file, > the program):"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$got") || true
  fi
}

# An example ends at the next one or at the first line that is not indented;
# blank lines inside a block belong to the output.
command="" expected="" in_example=0 blanks=""
prompt="    ${EXAMPLE_PROMPT:-\$ }"
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%$'\r'}
  if [[ $line == "$prompt"* ]]; then
    [ "$in_example" = 0 ] || check "$command" "$expected"
    command=${line#"$prompt"} expected="" in_example=1 blanks=""
  elif [ "$in_example" = 1 ] && [ -z "$line" ]; then
    blanks+=$'\n'
  elif [ "$in_example" = 1 ] && [[ $line == '    '* ]]; then
    expected+="${expected:+$'\n'}$blanks${line#    }" blanks=""
  elif [ "$in_example" = 1 ]; then
    check "$command" "$expected"
    in_example=0
  fi
done <"$file"
[ "$in_example" = 0 ] || check "$command" "$expected"

[ "$examples" -gt 0 ] || { echo "FAIL: no example ($prompt""COMMAND) in $file"; exit 1; }
[ "$failures" -eq 0 ] || { echo "$failures of $examples example(s) differ"; exit 1; }
echo "$(basename "$file"): every example prints what it shows ($examples)"
