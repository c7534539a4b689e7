#!/usr/bin/env bash
# package_files_test.sh BUILD_DIR VERSION CPACK: makes the two .debs from
# BUILD_DIR with CPack into a temporary folder and checks their names, control
# fields (lokracalc-cli without Qt, taking over the files of an older
# lokracalc), file lists and permissions, that together they hold all that
# `cmake --install` installs, that the programs are stripped, and their
# changelogs.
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
made=$(cd "$out" && ls ./*.deb | sed 's|^\./||' | sort)
[ "$made" = "lokracalc-cli_${version}_amd64.deb
lokracalc_${version}_amd64.deb" ] || { echo "FAIL: made $(echo $made), not the two packages of version $version"; exit 1; }

# depends PACKAGE: its Depends, one package name a line.
depends() { dpkg-deb -f "$out/$1_${version}_amd64.deb" Depends | tr ',' '\n' | sed 's/^ *//'; }
for package in lokracalc-cli lokracalc; do
  deb=$out/${package}_${version}_amd64.deb
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "$package Version: $(field Version)"
  [ "$(field Architecture)" = amd64 ] || fail "$package Architecture: $(field Architecture)"
  [ "$(field Section)" = electronics ] || fail "$package Section: $(field Section)"
  [ "$(field Source)" = lokracalc ] || fail "$package Source: $(field Source)"
  [ "$(field Maintainer)" = "The Lokra Calc developers <support@lokracalc.example>" ] ||
    fail "$package Maintainer: $(field Maintainer)"
  [ "$(field Description | wc -l)" -gt 3 ] || fail "$package has no long description"
  for dep in libc6 libstdc++6; do
    depends "$package" | sed 's/ .*//' | grep -qxF "$dep" || fail "$package Depends lacks $dep: $(field Depends)"
  done
done
# The command line program needs nothing of Qt, nor of a desktop; the window
# its Qt and the fonts it is laid out in, and suggests the program beside it.
if depends lokracalc-cli | grep -iE 'qt|font|x11|gl'; then fail "lokracalc-cli depends on the above"; fi
for dep in libqt6widgets6 libqt6svg6 "fonts-wine | fonts-liberation2"; do
  depends lokracalc | sed -E 's/ \([^)]*\)//' | grep -qxF "$dep" || fail "lokracalc Depends lacks $dep"
done
cli_deb=$out/lokracalc-cli_${version}_amd64.deb window_deb=$out/lokracalc_${version}_amd64.deb
[ "$(dpkg-deb -f "$window_deb" Recommends)" = lokracalc-cli ] ||
  fail "lokracalc Recommends: $(dpkg-deb -f "$window_deb" Recommends)"
# An older lokracalc held both programs: the files that moved are taken over.
for relation in Breaks Replaces; do
  [ "$(dpkg-deb -f "$cli_deb" "$relation")" = "lokracalc (<< 1.1.0~)" ] ||
    fail "lokracalc-cli $relation: $(dpkg-deb -f "$cli_deb" "$relation")"
done

# Every file with its mode; directories 0755 and owned by root.
files() { awk '$1 !~ /^d/ { print $1, $6 }' <<<"$(dpkg-deb -c "$1")"; }
expect_files() {   # expect_files DEB LIST
  if [ "$(files "$1")" != "$2" ]; then
    fail "the file list of $(basename "$1") differs (< expected, > package):"
    diff <(echo "$2") <(files "$1") || true
  fi
  dpkg-deb -c "$1" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print "FAIL: directory " $6 " is " $1 " " $2; bad = 1 }
     END { exit bad }' || failures=$((failures + 1))
}
expect_files "$cli_deb" "-rwxr-xr-x ./usr/bin/lokracalc-cli
-rw-r--r-- ./usr/lib/cmake/LokraCalc/LokraCalcCheckRegisters.cmake
-rw-r--r-- ./usr/lib/cmake/LokraCalc/LokraCalcConfig.cmake
-rw-r--r-- ./usr/lib/cmake/LokraCalc/LokraCalcConfigVersion.cmake
-rw-r--r-- ./usr/lib/cmake/LokraCalc/LokraCalcFunctions.cmake
-rw-r--r-- ./usr/share/bash-completion/completions/lokracalc-cli
-rw-r--r-- ./usr/share/doc/lokracalc-cli/changelog.gz
-rw-r--r-- ./usr/share/doc/lokracalc-cli/copyright
-rw-r--r-- ./usr/share/fish/vendor_completions.d/lokracalc-cli.fish
-rw-r--r-- ./usr/share/man/man1/lokracalc-cli.1.gz
-rw-r--r-- ./usr/share/zsh/vendor-completions/_lokracalc-cli"
expect_files "$window_deb" "-rwxr-xr-x ./usr/bin/lokracalc
-rw-r--r-- ./usr/share/applications/lokracalc.desktop
-rw-r--r-- ./usr/share/doc/lokracalc/changelog.gz
-rw-r--r-- ./usr/share/doc/lokracalc/copyright
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/lokracalc.svg
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/lokracalc.svg
-rw-r--r-- ./usr/share/man/man1/lokracalc.1.gz
-rw-r--r-- ./usr/share/metainfo/example.lokracalc.LokraCalc.metainfo.xml"

# Everything the build installs is in one of them: an install rule outside the
# packages' components would be left out of both without a word.
cmake --install "$build" --prefix "$out/all" >/dev/null
installed=$(cd "$out/all" && find . ! -type d | sed 's|^\./||' | sort)
packed=$(for d in "$cli_deb" "$window_deb"; do files "$d"; done | sed 's|^[^ ]* \./usr/||' | sort)
if [ "$installed" != "$packed" ]; then
  fail "cmake --install and the packages differ (< installed, > packed):"
  diff <(echo "$installed") <(echo "$packed") || true
fi

dpkg-deb -x "$cli_deb" "$out/root"
dpkg-deb -x "$window_deb" "$out/root"
for program in lokracalc lokracalc-cli; do
  if readelf -S "$out/root/usr/bin/$program" | grep -qE '\.symtab|\.debug_'; then
    fail "$program is not stripped"
  fi
done
for package in lokracalc-cli lokracalc; do
  zcat "$out/root/usr/share/doc/$package/changelog.gz" | head -n1 | grep -q "^lokracalc ($version) " ||
    fail "the changelog of $package does not start with version $version"
  grep -q '^License: MIT$' "$out/root/usr/share/doc/$package/copyright" || fail "the copyright of $package does not name MIT"
done
# The CMake package finds the program where the package puts it.
grep -qF '"${PACKAGE_PREFIX_DIR}/bin/lokracalc-cli"' "$out/root/usr/lib/cmake/LokraCalc/LokraCalcConfig.cmake" ||
  fail "LokraCalcConfig.cmake does not name <prefix>/bin/lokracalc-cli"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "packages: $(for d in "$cli_deb" "$window_deb"; do echo -n "$(basename "$d") $(stat -c %s "$d") bytes; "; done)the expected files"
