# shellcheck shell=bash
# Sourced by setup, fuzz, screenshot, package and the others: install_missing
# PKG... installs those of the named Debian packages that are not installed
# yet (with sudo when not root) and leaves the others alone. apt waits for a
# lock held by another apt or dpkg instead of failing at once. apt's and
# dpkg's output goes to a log file, shown (its end) only when they fail.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "install_missing: these Debian packages are missing: ${missing[*]}" >&2
      echo "install_missing: run as root or install sudo (or install them yourself)" >&2
      return 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  local log rc=0
  log="$(mktemp "${TMPDIR:-/tmp}/lokracalc-apt.XXXXXX.log")"
  # sudo clears the environment: the frontend is set behind it.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q >"$log" 2>&1 &&
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
      --no-install-recommends "${missing[@]}" >>"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "install_missing: apt-get failed (exit $rc); its whole output: $log" >&2
    return "$rc"
  fi
  rm -f "$log"
}
