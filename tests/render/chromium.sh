# shellcheck shell=bash
# Sourced by the tests here: headless Chromium, as scripts/test installs it
# (Debian's chromium; LOKRA_CHROMIUM names another).

chromium_program() {
  local name
  for name in ${LOKRA_CHROMIUM:-} chromium chromium-browser google-chrome; do
    command -v "$name" >/dev/null && { command -v "$name"; return 0; }
  done
  echo "FAIL: no Chromium found (scripts/test installs Debian's chromium; LOKRA_CHROMIUM names another)" >&2
  return 1
}

# chromium_run PROFILE_DIR ARGS...: one headless run with a profile of its
# own (tests run in parallel), the console on standard error, bounded in time.
chromium_run() {
  local profile=$1
  shift
  timeout 120 "$(chromium_program)" --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions \
    --user-data-dir="$profile" --enable-logging=stderr --v=0 "$@"
}

# chromium_test_start: a Chromium to run, a folder of the test's own ($work,
# removed at the end) and fail MESSAGE, which counts; chromium_test_end exits
# 1 if anything failed.
chromium_test_start() {
  chromium_program >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  failures=0
}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
chromium_test_end() { [ "$failures" -eq 0 ] || exit 1; }
