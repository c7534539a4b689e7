#!/usr/bin/env bash
# bench_against_test.sh BENCH_AGAINST BUILD: scripts/bench-against, this build
# (BUILD, with its bench program) against stand-in builds that share its
# bench program and whose lokracalc-cli behaves as the case says: one that
# refuses every command, as one without an option does (those rows fail and
# the run exits 1, with no figure for them); one that answers with another
# exit code than this build's; one that fails a single run, first or after
# others were timed; both sides answering 1, as decode of a batch with
# failing rows does (a figure, exit 0). FILTER chooses what runs, not only
# what is shown. The benchmarks are kept short (BENCHMARK_MIN_TIME, one
# round).
set -uo pipefail
script=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export BENCHMARK_MIN_TIME=0.01

# A stand-in build in $work/$1 whose bench program is this build's, logging
# what it ran, and whose lokracalc-cli runs the shell lines $2, logging its
# calls; $build/cli/lokracalc-cli "$@" there runs the real one.
side() {
  mkdir -p "$work/$1/bench" "$work/$1/cli"
  printf '#!/bin/sh\n"%s" "$@" | tee -a "%s"\n' "$build/bench/lokracalc-bench" "$work/bench.log" \
    >"$work/$1/bench/lokracalc-bench"
  printf '#!/bin/sh\necho "$*" >>"%s"\n%s\n' "$work/cli.log" "$2" >"$work/$1/cli/lokracalc-cli"
  chmod +x "$work/$1/bench/lokracalc-bench" "$work/$1/cli/lokracalc-cli"
}
real="\"$build/cli/lokracalc-cli\" \"\$@\""
# Fails its Nth run ($1), or ("late") its first run after the second
# measurement of its memory, which ends a repetition that was timed.
once() {
  printf 'n=$(($(cat "%s/n" 2>/dev/null || echo 0) + 1)); echo $n >"%s/n"\n' "$work" "$work"
  if [ "$1" = late ]; then
    printf 'case "$(cat /proc/$PPID/comm)" in lokracalc-peak*) echo >>"%s/peaks"; exec %s ;; esac\n' "$work" "$real"
    printf '[ "$(wc -l <"%s/peaks" 2>/dev/null)" = 2 ] && [ ! -e "%s/failed" ] && : >"%s/failed" && exit 2\n' \
      "$work" "$work" "$work"
  else
    printf '[ $n -eq %s ] && exit 2\n' "$1"
  fi
  echo "exec $real"
}

# One case: its name, the old side's lokracalc-cli, the new side's ("" for
# this build), FILTER, the exit code and a line the output must hold.
check() {
  local name=$1 old_cli=$2 new_cli=$3 filter=$4 want_code=$5 want_line=$6 new_build=$build code
  rm -rf "$work/old" "$work/new" "$work/n" "$work/peaks" "$work/failed"
  : >"$work/cli.log"
  : >"$work/bench.log"
  side old "$old_cli"
  if [ -n "$new_cli" ]; then
    side new "$new_cli"
    new_build="$work/new"
  fi
  NEW_BUILD="$new_build" FILTER="$filter" bash "$script" "$work/old" 1 >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq "$want_code" ] || fail "$name: exit $code: $(cat "$work/err")"
  grep -Eq "$want_line" "$work/out" || fail "$name: no line /$want_line/: $(cat "$work/out" "$work/err")"
  [ "$want_code" -eq 0 ] || grep -q 'failed on one side or both' "$work/err" || fail "$name said: $(cat "$work/err")"
}
# Each side's median, the median ratio and the spread of the rounds' ratios.
figure='^BM_Process_Find +[0-9.]+ ms +[0-9.]+ ms +[0-9.]+ +[0-9.]+-[0-9.]+ '
failed='^BM_Process_Find +FAILED, no figure: '
check "an old side without the option" 'exit 2' "" 'BM_Process_Find$|BM_DecodeWithPick' 1 \
  "$failed""old 'the process exited with 2';\$"
check "both sides answering 1" "$real; exit 1" "$real; exit 1" 'BM_Process_Find$' 0 "$figure"
check "the old side answering 0, the new one 1" "$real" "$real; exit 1" 'BM_Process_Find$' 1 \
  "$failed""the commands answer differently: old exit 0, new exit 1\$"
check "an old side that fails its first run only" "$(once 1)" "" 'BM_Process_Find$' 1 \
  "$failed""old 'the process exited with 2';\$"
check "an old side that fails a run after others were timed" "$(once late)" "" 'BM_Process_Find$' 1 \
  "$failed""old '1 run\\(s\\) failed after others were timed';\$"
check "a working old side" "$real" "" 'BM_Process_Find$' 0 "$figure"

# The first case, once more for what ran: only what FILTER chose, find's
# processes, and no engine benchmark of the old bench program but
# DecodeWithPick, which has its figure.
rm -rf "$work/old"
: >"$work/cli.log"
: >"$work/bench.log"
side old 'exit 2'
NEW_BUILD="$build" FILTER='BM_Process_Find$|BM_DecodeWithPick' bash "$script" "$work/old" 1 >"$work/out" 2>"$work/err"
grep -Eq '^BM_DecodeWithPick +[0-9.]+ ms +[0-9.]+ ms +[0-9.]+ ' "$work/out" ||
  fail "a failing old side: no figure for the rest: $(cat "$work/out")"
[ -s "$work/cli.log" ] && ! grep -qv '^find --family ' "$work/cli.log" ||
  fail "FILTER ran other processes: $(sort -u "$work/cli.log")"
ran=$(grep -E '_median|ERROR OCCURRED' "$work/bench.log" | grep -v '^BM_DecodeWithPick/')
[ -z "$ran" ] || fail "FILTER ran other benchmarks: $ran"

NEW_BUILD="$build" FILTER='BM_NoSuchBenchmark' bash "$script" "$work/old" 1 >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] && grep -q 'matches no benchmark' "$work/err" || fail "a FILTER matching nothing: exit $code"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/bench-against: a failed or differing run is a failure, not a figure; FILTER chooses what runs"
