# shellcheck shell=bash
# Sourced by scripts/digits-check and scripts/x87-check with the target to
# build: installs what building needs, configures build-exhaustive/
# (EXHAUSTIVE_BUILD_DIR) with the exhaustive checks on, builds the target, and
# leaves its path in $tool. A build of its own, so that the option never
# reaches build/, whose ctest runs the suite.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SKIP_NATIVE_BUILD=1 source "$top/scripts/setup"
exhaustive_dir="${EXHAUSTIVE_BUILD_DIR:-$top/build-exhaustive}"
cmake -S "$top" -B "$exhaustive_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOKRA_EXHAUSTIVE_CHECKS=ON \
  -DLOKRA_BUILD_UI=OFF -DLOKRA_BUILD_BENCH=OFF >/dev/null
cmake --build "$exhaustive_dir" -j"$(nproc)" --target "$1"
tool="$exhaustive_dir/scripts/$1"
[ -x "$tool" ] || { echo "scripts/$(basename "$0"): $1 was not built (x87 checks need x86-64)" >&2; exit 1; }
