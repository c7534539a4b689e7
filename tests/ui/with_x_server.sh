#!/bin/sh
# with_x_server.sh WIDTHxHEIGHT PROGRAM ARGS...
# Runs PROGRAM on a virtual X screen of that size under a window manager
# (Xvfb and openbox), as on a desktop where the window manager frames every
# window and tells its frame only once the window is mapped. Exits 77 (a
# skipped test for ctest) when either is not installed; scripts/test
# installs both. Both are stopped again, whatever PROGRAM does.
set -eu
size="$1"
shift
command -v Xvfb >/dev/null && command -v openbox >/dev/null || {
  echo "with_x_server.sh: Xvfb or openbox is not installed" >&2
  exit 77
}
work="$(mktemp -d)"
xvfb="" wm=""
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to ten seconds for FILE to have content, else shows LOG: wait_for FILE WHAT LOG
wait_for() {
  i=0
  until [ -s "$1" ]; do
    i=$((i + 1))
    [ "$i" -le 100 ] || { cat "$3" >&2; echo "with_x_server.sh: $2 did not start" >&2; exit 1; }
    sleep 0.1
  done
}

# Xvfb picks a free display itself and writes its number: no race with
# another run looking for one at the same time.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "$work/display" Xvfb "$work/xvfb.log"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "cp $work/display $work/wm-ready" >"$work/wm.log" 2>&1 &
wm=$!
wait_for "$work/wm-ready" openbox "$work/wm.log"
status=0
"$@" || status=$?
exit "$status"
