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
