#!/usr/bin/env bash
# desktop_data_test.sh SOURCE_DIR VERSION: the desktop entry passes
# desktop-file-validate, the AppStream metainfo passes appstream-util
# validate-relax (without the network, which would fetch the screenshot), and
# the metainfo names this version and the licence of LICENSE. A missing tool
# skips its check with a line saying so (exit 77 when both are missing).
set -euo pipefail
src=$1 version=$2
desktop=$src/ui/lokracalc.desktop metainfo=$src/ui/lokracalc.metainfo.xml
failures=0 ran=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if command -v desktop-file-validate >/dev/null; then
  ran=1
  desktop-file-validate "$desktop" | grep -v ': hint: ' || true
  desktop-file-validate "$desktop" >/dev/null || fail "desktop-file-validate refuses $desktop"
else
  echo "skipped: desktop-file-validate is not installed (package desktop-file-utils)"
fi
if command -v appstream-util >/dev/null; then
  ran=1
  appstream-util validate-relax --nonet "$metainfo" || fail "appstream-util validate-relax refuses $metainfo"
else
  echo "skipped: appstream-util is not installed (package appstream-util)"
fi
[ "$ran" = 1 ] || exit 77

grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
head -n1 "$src/LICENSE" | grep -q '^MIT License$' || fail "LICENSE is not the MIT licence"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo does not name MIT"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "desktop entry and AppStream metainfo: valid"
