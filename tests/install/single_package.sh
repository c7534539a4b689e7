#!/usr/bin/env bash
# single_package.sh CLI_DEB WINDOW_DEB OUT_DIR: makes OUT_DIR/lokracalc_1.0.3_<arch>.deb,
# the one package lokracalc that version 1.0.3 shipped before the split, for
# trying the upgrade from it (scripts/fresh-check): both programs, their man
# pages, the bash completion and the desktop data, the documentation under
# /usr/share/doc/lokracalc, and the window's dependencies. Its files are put
# together from the two new packages, so the upgrade meets every file that
# moves to lokracalc-cli at the path where 1.0.3 had it; the CMake package,
# the zsh and fish completions and lokracalc-cli's own documentation are
# new, and left out.
set -euo pipefail
cli_deb=$(realpath "$1") window_deb=$(realpath "$2") out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$cli_deb" "$root"
dpkg-deb -x "$window_deb" "$root"
rm -rf "$root/usr/lib/cmake" "$root/usr/share/doc/lokracalc-cli" "$root/usr/share/zsh" "$root/usr/share/fish"
rmdir "$root/usr/lib" 2>/dev/null || true
arch=$(dpkg-deb -f "$window_deb" Architecture)
mkdir "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<EOF
Package: lokracalc
Version: 1.0.3
Architecture: $arch
Maintainer: $(dpkg-deb -f "$window_deb" Maintainer)
Depends: $(dpkg-deb -f "$window_deb" Depends)
Section: electronics
Priority: optional
Description: PLL register calculator for Corvane and Halden microcontrollers
 The window, lokracalc, and lokracalc-cli in one package, as 1.0.3 had them.
EOF
mkdir -p "$out"
dpkg-deb --root-owner-group -Zxz -b "$root" "$out/lokracalc_1.0.3_$arch.deb" >/dev/null
echo "$out/lokracalc_1.0.3_$arch.deb"
