#!/usr/bin/env bash
# run_wine_test.sh RUN_WINE: scripts/run-wine --start-tries against a stand-in
# for wine that plays, start by start, a plan: a start that wine fails (no
# start mark, with or without wine's word), or a run of the program (the mark
# made, then its outputs and exit code). Only a start that made no mark is
# tried again; whatever a started program did, however wrong, is passed on
# the first time.
set -uo pipefail
run_wine=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/bin"
cat >"$work/bin/wine" <<'WINE'
#!/bin/sh
# Each start takes the first line of the plan: "fail MESSAGE...", or "run CODE
# STDOUT STDERR" (words; "-" for nothing).
read -r what a b c <"$PLAN"
sed -i 1d "$PLAN"
echo "$what" >>"$STARTS"
case "$what" in
  fail) [ -z "$a" ] || echo "$a $b $c" >&2; exit 1 ;;
  run)
    # Z:\tmp\x\started is /tmp/x/started.
    : >"$(printf '%s' "${LOKRA_START_MARK#Z:}" | tr '\\' /)"
    [ "$b" = - ] || echo "$b"
    [ "$c" = - ] || echo "$c" >&2
    exit "$a" ;;
esac
WINE
chmod +x "$work/bin/wine"

# name | plan (one start a line) | stdout | stderr's first line | exit | starts
cases=(
  "two failed starts, silent and said, then the run|fail
fail wine: failed to start
run 0 settings -|settings||0|3"
  # The start of the report: exit 1, nothing on either output.
  "a start that failed as the program could fail|fail
run 0 right -|right||0|2"
  "a program that started and failed without a word|run 1 - -
run 0 right -|||1|1"
  "a wrong output of a program that started|run 0 wrong -
run 0 right -|wrong||0|1"
  "a program that never starts|fail
fail
fail
run 0 late -||scripts/run-wine: wine did not start lokracalc-cli.exe in 3 tries (the last: exit 1)|125|3"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name plan want_out want_err want_code want_starts <<<"${c//$'\n'/$'\a'}"
  printf '%s\n' "${plan//$'\a'/$'\n'}" >"$work/plan"
  : >"$work/starts"
  : >"$work/log"
  PATH="$work/bin:$PATH" PLAN="$work/plan" STARTS="$work/starts" RUN_WINE_LOG="$work/log" \
    sh "$run_wine" "$work/prefix" --start-tries 3 lokracalc-cli.exe settings >"$work/out" 2>"$work/err"
  code=$?
  starts=$(wc -l <"$work/starts")
  [ "$(cat "$work/out")" = "$want_out" ] || fail "$name: stdout '$(cat "$work/out")'"
  [ "$(head -n1 "$work/err")" = "$want_err" ] || fail "$name: stderr '$(cat "$work/err")'"
  [ "$code" = "$want_code" ] || fail "$name: exit $code"
  [ "$starts" = "$want_starts" ] || fail "$name: $starts starts"
  # Every start tried again, and only those, in the log.
  [ "$(wc -l <"$work/log")" = "$((starts - 1))" ] || fail "$name: log $(cat "$work/log")"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/run-wine: a start is tried again only when the program made no start mark"
