#!/usr/bin/env bash
# completion_test.sh CLI COMPLETION: the bash completion of lokracalc-cli, as
# bash runs it on a TAB (complete -p finds the function, COMP_WORDS split at
# blanks and '='), against fixed cases and against what CLI's --help lists.
set -euo pipefail
source "$(dirname "$0")/help.sh"
cli=$(realpath "$1") completion=$(realpath "$2")
PATH="$(cd "$(dirname "$cli")" && pwd):$PATH"
source "$completion"
func=$(complete -p lokracalc-cli | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$func" ] || { echo "FAIL: no completion function registered for lokracalc-cli"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# candidates LINE: what TAB offers at the end of "lokracalc-cli LINE", sorted, on one line.
candidates() {
  local line="lokracalc-cli $1"
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  "$func" lokracalc-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}
expect() {
  local got
  got=$(candidates "$1")
  [ "$got" = "$2" ] || fail "'lokracalc-cli $1<TAB>' offers '$got', expected '$2'"
}

# Files for --user-file, in a folder of the test's own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch myosc.cfg myboard.cfg other.txt

while IFS='|' read -r line want; do
  expect "$line" "$want"
done <<'CASES'
se|settings
--v|--version
settings --family |corvane halden
oscillators --family h|halden
find --prefer |high-vco low-vco window
find --prefer=|high-vco low-vco window
find --prefer=l|low-vco
settings --format |csv json table
find --format=j|json
find --export |c cmake make svg
decode --format |csv json svg table
settings --osc |
settings --osc 16 --a|--all
settings --all --fo|--format
settings --family corvane --osc 16 --f|--family --format
add --user-file my|myboard.cfg myosc.cfg
oscillators --catalogue --user-file o|other.txt
decode --input myb|myboard.cfg
find --output my|myboard.cfg myosc.cfg
report -o o|other.txt
settings --osc 16 -|--all --family --format --help --osc --output -h -o
help |add crystals decode find help oscillators report settings
help cr|crystals
help find |
CASES

# What --help lists: every subcommand, each one's options, the choices.
subcommands=$(help_subcommands "$cli" | sort | paste -sd' ')
expect "" "$subcommands"
for sub in $subcommands; do
  expect "$sub --" "$(help_options "$cli" "$sub" | grep '^--' | sort | paste -sd' ')"
  for opt in $(help_options "$cli" "$sub"); do
    choices=$(help_choices "$cli" "$sub" "$opt")
    [ -z "$choices" ] || expect "$sub $opt " "$(tr ' ' '\n' <<<"$choices" | sort | paste -sd' ')"
  done
  # The families are the one list written into the completion: it must be
  # the one the option's help names ("corvane or halden") and the program takes.
  if help_options "$cli" "$sub" | grep -qx -- --family; then
    named=$(help_description "$cli" "$sub" --family | sed 's/, / /g; s/ or / /g' | tr ' ' '\n' | sort | paste -sd' ')
    expect "$sub --family " "$named"
  fi
done
for family in $(candidates "settings --family "); do
  "$cli" oscillators --family "$family" >/dev/null || fail "the program refuses the offered family $family"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "bash completion: every case and every subcommand, option and choice of --help"
