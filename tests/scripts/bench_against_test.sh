#!/usr/bin/env bash
# bench_against_test.sh BENCH_AGAINST BUILD: scripts/bench-against, this build
# (BUILD, with its bench program) against an "older build" that shares its
# bench program and whose lokracalc-cli refuses every command, as one without
# an option does: those rows fail and the run exits 1, with no figure for
# them; FILTER chooses what runs, not only what is shown; an older build that
# works gives figures and exit 0. The benchmarks are kept short
# (BENCHMARK_MIN_TIME, one round).
set -uo pipefail
script=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export BENCHMARK_MIN_TIME=0.01 NEW_BUILD="$build"

# The old side's programs, each logging what it was asked to run.
mkdir -p "$work/old/bench" "$work/old/cli"
cat >"$work/old/bench/lokracalc-bench" <<BENCH
#!/bin/sh
"$build/bench/lokracalc-bench" "\$@" | tee -a "$work/bench.log"
BENCH
old_cli() {
  printf '#!/bin/sh\necho "$*" >>"%s"\n%s\n' "$work/cli.log" "$1" >"$work/old/cli/lokracalc-cli"
  chmod +x "$work/old/bench/lokracalc-bench" "$work/old/cli/lokracalc-cli"
  : >"$work/cli.log"
  : >"$work/bench.log"
}

old_cli 'exit 2'
FILTER='BM_Process_Find$|BM_DecodeWithPick' bash "$script" "$work/old" 1 >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 1 ] || fail "a failing old side: exit $code"
grep -Eq "^BM_Process_Find +FAILED, no figure: old 'the process exited with 2';$" "$work/out" ||
  fail "a failing old side: no failed row: $(cat "$work/out")"
grep -Eq '^BM_DecodeWithPick +[0-9.]+ ms +[0-9.]+ ms +[0-9.]+ ' "$work/out" ||
  fail "a failing old side: no figure for the rest: $(cat "$work/out")"
grep -q 'failed on one side or both' "$work/err" || fail "a failing old side said: $(cat "$work/err")"
# Only what FILTER chose ran: find's processes, and no engine benchmark of the
# old bench program but DecodeWithPick.
[ -s "$work/cli.log" ] && ! grep -qv '^find --family ' "$work/cli.log" ||
  fail "FILTER ran other processes: $(sort -u "$work/cli.log")"
ran=$(grep -E '_median|ERROR OCCURRED' "$work/bench.log" | grep -v '^BM_DecodeWithPick/')
[ -z "$ran" ] || fail "FILTER ran other benchmarks: $ran"

old_cli "exec \"$build/cli/lokracalc-cli\" \"\$@\""
FILTER='BM_Process_Find$' bash "$script" "$work/old" 1 >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || fail "a working old side: exit $code: $(cat "$work/err")"
grep -Eq '^BM_Process_Find +[0-9.]+ ms +[0-9.]+ ms +[0-9.]+ ' "$work/out" ||
  fail "a working old side: no figure: $(cat "$work/out")"

FILTER='BM_NoSuchBenchmark' bash "$script" "$work/old" 1 >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 2 ] && grep -q 'matches no benchmark' "$work/err" || fail "a FILTER matching nothing: exit $code"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "scripts/bench-against: a failed run is a failure, not a figure; FILTER chooses what runs"
