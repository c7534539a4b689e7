#!/usr/bin/env bash
# info_options_test.sh LOKRACALC VERSION: --help and --version print and exit 0
# with no display at all (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset),
# so no window opens and Qt never starts; Qt's own options may stand before
# them; a text that cannot be written (a full disk, a closed pipe) is a
# message and exit 2. Without them, a window that cannot be opened (no
# display, one that cannot be reached, a platform plugin that does not
# exist) is the program's own message and exit 1, nothing on standard
# output, never Qt's abort. And the window itself: a warning of Qt's into a
# standard error whose reader has gone does not end it.
set -uo pipefail
program=$1 version=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

for args in "--help" "-h" "-platform xcb --help" "--version" "-style fusion --version"; do
  # shellcheck disable=SC2086
  out=$(run $args 2>&1); rc=$?
  [ "$rc" -eq 0 ] || fail "lokracalc $args: exit $rc: $out"
  case "$args" in
    *--version) [ "$out" = "lokracalc $version" ] || fail "lokracalc $args printed: $out" ;;
    *) grep -q '^Usage: lokracalc ' <<<"$out" && grep -q -- '--version' <<<"$out" ||
         fail "lokracalc $args printed no usage: $out" ;;
  esac
done
err=$(run --help 2>&1 >/dev/full); rc=$?
[ "$rc" -eq 2 ] || fail "lokracalc --help >/dev/full: exit $rc"
grep -q '^lokracalc: cannot write the output: ' <<<"$err" || fail "lokracalc --help >/dev/full said: $err"
# A pipe whose reader has gone (closed before the start, so no race with a
# reader that is still there): the same, and no end by SIGPIPE, whatever the
# test runner did with that signal.
err=$(perl -e '$SIG{PIPE} = "DEFAULT"; pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die; exec @ARGV' \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version 2>&1); rc=$?
[ "$rc" -eq 2 ] || fail "lokracalc --version into a closed pipe: exit $rc"
[ "$err" = "lokracalc: cannot write the output: Broken pipe" ] || fail "lokracalc --version into a closed pipe said: $err"

# Qt warns of an unknown style while it starts; the window, offscreen, is
# still there to be ended by timeout's SIGTERM (exit 124) two seconds later.
perl -e '$SIG{PIPE} = "DEFAULT"; pipe(my $r, my $w) or die; close $r; open(STDERR, ">&", $w) or die; exec @ARGV' \
  env QT_QPA_PLATFORM=offscreen timeout 2 "$program" -style no-such-style >/dev/null; rc=$?
[ "$rc" -eq 124 ] || fail "the window with a warning into a closed pipe: exit $rc, not ended by the timeout"

# expect_no_window FIRST-LINE TEXT-TOO [VARIABLE=value]... -- ARGS...
expect_no_window() {
  local first=$1 also=$2 vars=() out err rc
  shift 2
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${vars[@]}" "$program" "$@" 2>&1 >"$work/out"); rc=$?
  out=$(cat "$work/out")
  [ "$rc" -eq 1 ] || fail "lokracalc ${vars[*]} $*: exit $rc: $err"
  [ -z "$out" ] || fail "lokracalc ${vars[*]} $*: printed on standard output: $out"
  [ "$(head -n1 <<<"$err")" = "lokracalc: $first" ] || fail "lokracalc ${vars[*]} $*: said: $err"
  grep -qF -- "$also" <<<"$err" || fail "lokracalc ${vars[*]} $*: did not say '$also': $err"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expect_no_window "cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY are empty)" "xvfb-run" --
# A display nobody serves: no socket of that number, nor an abstract one.
if [ ! -e /tmp/.X11-unix/X65000 ] && ! grep -q '@/tmp/.X11-unix/X65000$' /proc/net/unix 2>/dev/null; then
  expect_no_window "cannot open the window: Qt's window system did not start" ":65000" DISPLAY=:65000 --
  expect_no_window "cannot open the window: Qt's window system did not start" ":65000" -- -display :65000
fi
expect_no_window "cannot open the window: Qt's window system did not start" '"nowhere"' -- -platform nowhere

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "lokracalc --help and --version: printed without a display; no window: its own message and exit 1"
