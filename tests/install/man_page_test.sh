#!/usr/bin/env bash
# man_page_test.sh CLI MANDIR: the man pages in MANDIR render without warnings,
# and lokracalc-cli.1 documents every subcommand, option and choice that the
# program's --help lists, each in the subcommand's own section with an example.
set -euo pipefail
source "$(dirname "$0")/help.sh"
cli=$1 mandir=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The page as plain words: roff's escaped hyphens and font changes undone.
plain() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }
# section PAGE MACRO NAME: the text from ".MACRO NAME" up to the next .SH or .SS.
section() {
  plain "$1" | awk -v macro=".$2" -v name="$3" '
    $1 == ".SH" || $1 == ".SS" { title = $0; sub(/^\.S[HS] +/, "", title); gsub(/"/, "", title)
                                 on = ($1 == macro && title == name); next }
    on'
}
# mentions TEXT WORD: WORD stands in TEXT on its own, not as part of a longer option.
mentions() { grep -qE -- "(^|[^a-z-])$2([^a-z-]|\$)" <<<"$1"; }

for page in "$mandir"/*.1; do
  if command -v groff >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1 || true)
    [ -z "$warnings" ] || fail "$(basename "$page") does not render cleanly: $warnings"
  fi
  for title in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES "SEE ALSO"; do
    [ -n "$(section "$page" SH "$title")" ] || fail "$(basename "$page") has no $title section"
  done
done

page="$mandir/lokracalc-cli.1"
options_text=$(section "$page" SH OPTIONS)
for opt in $(help_options "$cli"); do
  mentions "$options_text" "$opt" || fail "$opt of lokracalc-cli is not in the OPTIONS section"
done
mentions "$(section "$page" SH FILES)" "myosc\.cfg" || fail "FILES does not name myosc.cfg"

subcommands=$(help_subcommands "$cli")
[ -n "$subcommands" ] || fail "no subcommands read from $cli --help"
for sub in $subcommands; do
  text=$(section "$page" SS "$sub")
  if [ -z "$text" ]; then fail "subcommand $sub has no section (.SS $sub)"; continue; fi
  for opt in $(help_options "$cli" "$sub"); do
    [ "$opt" = -h ] || [ "$opt" = --help ] && continue   # the same for every subcommand, under OPTIONS
    mentions "$text" "$opt" || fail "$sub $opt is in --help but not in the $sub section"
    for choice in $(help_choices "$cli" "$sub" "$opt"); do
      mentions "$text" "$choice" || fail "$sub $opt $choice is in --help but not in the $sub section"
    done
  done
  grep -q "^\$ lokracalc-cli $sub " <<<"$text" || fail "the $sub section has no example (\$ lokracalc-cli $sub ...)"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "man pages: every subcommand and option of --help is documented"
