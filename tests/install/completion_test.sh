#!/usr/bin/env bash
# completion_test.sh CLI SHELL [COMPLETION]: a completion of lokracalc-cli
# loaded as the user's shell loads it, against fixed cases and against what
# CLI's --help lists: every subcommand, each one's options, the choices of
# each, the families.
#   bash: COMPLETION (the file the build made for the package to install),
#         which must be what `CLI completion bash` prints, sourced inside a
#         function as bash-completion loads it, and run as bash runs it on a
#         TAB (complete -p finds the function, COMP_WORDS split at blanks
#         and '=').
#   zsh:  `CLI completion zsh` in $fpath of an interactive zsh (compinit), a
#         TAB typed on a pseudo-terminal (zsh_complete.zsh).
#   fish: `CLI completion fish` sourced, `complete -C`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/help.sh"
cli=$(realpath "$1") shell=$2
command -v "$shell" >/dev/null || { echo "$shell is not installed (scripts/test installs it)"; exit 77; }
PATH="$(cd "$(dirname "$cli")" && pwd):$PATH"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/functions" "$work/files"
case $shell in
  bash)
    cmp -s "$3" <("$cli" completion bash) || { echo "FAIL: $3 is not what '$cli completion bash' prints"; exit 1; }
    # Made by the build: nothing for shellcheck to follow.
    # shellcheck source=/dev/null
    load() { source "$1"; }
    load "$(realpath "$3")"
    func=$(complete -p lokracalc-cli | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    [ -n "$func" ] || { echo "FAIL: no completion function registered for lokracalc-cli"; exit 1; }
    ;;
  zsh) "$cli" completion zsh -o "$work/functions/_lokracalc-cli" ;;
  fish) "$cli" completion fish -o "$work/functions/lokracalc-cli.fish" ;;
  *) echo "usage: completion_test.sh CLI bash|zsh|fish [COMPLETION]" >&2; exit 2 ;;
esac
# Files for the FILE and PATH values, in a folder of the test's own.
cd "$work/files"
touch myosc.cfg myboard.cfg other.txt

# bash_candidates LINE: what TAB offers at the end of "lokracalc-cli LINE".
bash_candidates() {
  local line="lokracalc-cli $1"
  read -ra COMP_WORDS <<<"${line//=/ = }"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  "$func" lokracalc-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

# offered: for each line on standard input, what a TAB at the end of
# "lokracalc-cli LINE" offers, sorted, on one line (fish's "--opt=value" as
# the value alone, as the others offer it).
offered() {
  case $shell in
    bash) while IFS= read -r line; do echo "$(bash_candidates "$line" </dev/null)"; done ;;
    zsh) sed 's/^/lokracalc-cli /' | timeout 60 zsh -f "$here/zsh_complete.zsh" "$work/functions" ;;
    fish)
      timeout 60 fish --no-config -c "source $(printf '%q' "$work/functions/lokracalc-cli.fish")"'
        while read -l line
          set -l got (complete -C "lokracalc-cli $line" | string replace -r "\t.*" "" | string replace -r "^--[a-z-]+=" "" | sort -u)
          echo (string join -- " " $got)
        end'
      ;;
  esac
}

# The cases: LINE|OFFERED, then SHELL=OFFERED where a shell offers otherwise
# (zsh offers no option twice; fish offers the commands again after help's).
lines=() wants=()
while IFS='|' read -r line want others; do
  for other in ${others//|/ }; do
    [[ $other == "$shell="* ]] && want=${other#*=} && want=${want//_/ }
  done
  lines+=("$line") wants+=("$want")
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
settings --family corvane --osc 16 --f|--family --format|zsh=--format
settings --osc 16 -|--all --family --format --help --osc --output -h -o|zsh=--all_--family_--format_--help_--output_-h_-o
add --user-file my|myboard.cfg myosc.cfg
oscillators --catalogue --user-file o|other.txt
decode --input myb|myboard.cfg
find --output my|myboard.cfg myosc.cfg
report -o o|other.txt
crystals --candidates-file my|myboard.cfg myosc.cfg
crystals --candidates |
help |add completion crystals decode find help oscillators report settings
help cr|crystals
help find |--help -h|fish=add_completion_crystals_decode_find_help_oscillators_report_settings
completion |bash fish zsh
completion z|zsh
CASES

# What --help lists: every subcommand, each one's long options, the
# choices of each option that lists them, and the families --family names
# (the option's help names them in prose, "corvane or halden": what the
# completions offer must be those, and the program must take them).
subcommands=$(help_subcommands "$cli" | sort | paste -sd' ')
lines+=("") wants+=("$subcommands")
for sub in $subcommands; do
  lines+=("$sub --") wants+=("$(help_options "$cli" "$sub" | grep '^--' | sort | paste -sd' ')")
  for opt in $(help_options "$cli" "$sub"); do
    choices=$(help_choices "$cli" "$sub" "$opt")
    [ -z "$choices" ] || { lines+=("$sub $opt ") wants+=("$(tr ' ' '\n' <<<"$choices" | sort | paste -sd' ')"); }
  done
  if help_options "$cli" "$sub" | grep -qx -- --family; then
    named=$(help_description "$cli" "$sub" --family | sed 's/, / /g; s/ or / /g' | tr ' ' '\n' | sort | paste -sd' ')
    lines+=("$sub --family ") wants+=("$named")
  fi
done

mapfile -t got < <(printf '%s\n' "${lines[@]}" | offered)
[ "${#got[@]}" -eq "${#lines[@]}" ] || fail "$shell answered ${#got[@]} of the ${#lines[@]} lines"
for i in "${!lines[@]}"; do
  [ "${got[i]:-}" = "${wants[i]}" ] || fail "$shell: 'lokracalc-cli ${lines[i]}<TAB>' offers '${got[i]:-}', expected '${wants[i]}'"
done
for family in $(printf 'settings --family \n' | offered); do
  "$cli" oscillators --family "$family" >/dev/null || fail "the program refuses the offered family $family"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "$shell completion: every case and every subcommand, option and choice of --help"
