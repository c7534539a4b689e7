#!/usr/bin/env bash
# package_files_test.sh BUILD_DIR VERSION CPACK: makes the .deb from BUILD_DIR
# with CPack into a temporary folder and checks its name, control fields, file
# list and permissions, that its programs are stripped, and its changelog.
# Skipped (exit 77) where file or dpkg-deb is missing (CPack's dependency
# search, dpkg-shlibdeps, needs file).
set -euo pipefail
build=$1 version=$2 cpack=$3
if ! command -v file >/dev/null; then
  echo "skipped: file is not installed (package file; CPack's dependency search, dpkg-shlibdeps, needs it)"
  exit 77
fi
if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: dpkg-deb is not installed (package dpkg), so the package is not made"
  exit 77
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$out/lokracalc_${version}_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb"); made: $(ls "$out")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lokracalc ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "The Lokra Calc developers <support@lokracalc.example>" ] ||
  fail "Maintainer: $(field Maintainer)"
for dep in libc6 libstdc++6 libqt6widgets6 libqt6svg6; do
  field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$dep" || fail "Depends lacks $dep: $(field Depends)"
done
# The layout's fonts come with the window.
field Depends | tr ',' '\n' | sed 's/^ *//' | grep -qxF "fonts-wine | fonts-liberation2" ||
  fail "Depends lacks the layout's fonts (fonts-wine | fonts-liberation2): $(field Depends)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"

# Every file with its mode; directories 0755 and owned by root.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing")
expected="-rwxr-xr-x ./usr/bin/lokracalc
-rwxr-xr-x ./usr/bin/lokracalc-cli
-rw-r--r-- ./usr/share/applications/lokracalc.desktop
-rw-r--r-- ./usr/share/bash-completion/completions/lokracalc-cli
-rw-r--r-- ./usr/share/doc/lokracalc/changelog.gz
-rw-r--r-- ./usr/share/doc/lokracalc/copyright
-rw-r--r-- ./usr/share/fish/vendor_completions.d/lokracalc-cli.fish
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/lokracalc.svg
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/lokracalc.svg
-rw-r--r-- ./usr/share/man/man1/lokracalc-cli.1.gz
-rw-r--r-- ./usr/share/man/man1/lokracalc.1.gz
-rw-r--r-- ./usr/share/metainfo/example.lokracalc.LokraCalc.metainfo.xml
-rw-r--r-- ./usr/share/zsh/vendor-completions/_lokracalc-cli"
if [ "$files" != "$expected" ]; then
  fail "the file list differs (< expected, > package):"
  diff <(echo "$expected") <(echo "$files") || true
fi
awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print "FAIL: directory " $6 " is " $1 " " $2; bad = 1 }
     END { exit bad }' <<<"$listing" || failures=$((failures + 1))

dpkg-deb -x "$deb" "$out/root"
for program in lokracalc lokracalc-cli; do
  if readelf -S "$out/root/usr/bin/$program" | grep -qE '\.symtab|\.debug_'; then
    fail "$program is not stripped"
  fi
done
zcat "$out/root/usr/share/doc/lokracalc/changelog.gz" | head -n1 | grep -q "^lokracalc ($version) " ||
  fail "the changelog's newest entry is not version $version"
grep -q '^License: MIT$' "$out/root/usr/share/doc/lokracalc/copyright" || fail "copyright does not name MIT"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, the expected files"
