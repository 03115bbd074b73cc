#!/usr/bin/env bash
# The .deb as cpack makes it: what it depends on, what it installs, and that the
# installed program finds every library it needs.
# package_test.sh BUILD-DIR DESKTOP-ID VERSION
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$1 id=$2 version=$3

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; finish package; }
deb="$work/tarnwick.deb"
depends=$(dpkg-deb -f "$deb" Depends)
for pkg in fonts-liberation2 libqt6widgets6 libqt6gui6; do
  grep -q "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "version $(dpkg-deb -f "$deb" Version)"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/tarnwick "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
  "usr/share/icons/hicolor/32x32/apps/$id.png" "usr/share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -f "$work/root/$f" ] || fail "the package does not install /$f"
done
grep -qx "Icon=$id" "$work/root/usr/share/applications/$id.desktop" || fail "the entry names another icon"
grep -qx "Exec=tarnwick" "$work/root/usr/share/applications/$id.desktop" || fail "the entry runs something else"
ldd "$work/root/usr/bin/tarnwick" | grep -q 'not found' && fail "missing libraries: $(ldd "$work/root/usr/bin/tarnwick" | grep 'not found')"
finish package
