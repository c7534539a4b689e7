#!/usr/bin/env bash
# desktop_data_test.sh SOURCE_DIR VERSION: desktop-file-validate has nothing
# to say about the desktop entry (no error, no warning, no hint), the AppStream
# metainfo passes appstreamcli validate (without the network, which would
# fetch the screenshot), and the metainfo names this version and the licence
# of LICENSE. A missing tool skips its check with a line saying so (exit 77
# when both are missing).
set -euo pipefail
src=$1 version=$2
desktop=$src/ui/lokracalc.desktop metainfo=$src/ui/lokracalc.metainfo.xml
failures=0 ran=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if command -v desktop-file-validate >/dev/null; then
  ran=1
  # A hint too is a fault: more than one main category, say, puts the entry
  # in two places of the menu.
  if ! said=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$said" ]; then
    fail "desktop-file-validate on $desktop: ${said:-(exit non-zero)}"
  fi
else
  echo "skipped: desktop-file-validate is not installed (package desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  ran=1
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate refuses $metainfo"
else
  echo "skipped: appstreamcli is not installed (package appstream)"
fi
[ "$ran" = 1 ] || exit 77

grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
head -n1 "$src/LICENSE" | grep -q '^MIT License$' || fail "LICENSE is not the MIT licence"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo does not name MIT"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "desktop entry and AppStream metainfo: valid"
