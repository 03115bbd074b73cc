#!/usr/bin/env bash
# An incremental Windows build follows what the resource is made of: after the
# version in project() changes, the exe carries the new version record and
# manifest; after the icon changes, the new icon.
# resource_rebuild_test.sh SOURCE-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$1
. "$here/lib.sh"

# A copy of the sources, without any build tree, that may be edited.
tree="$work/tree"
mkdir -p "$tree"
tar -C "$src" --exclude='./build' --exclude='./build-*' --exclude='./.git' -cf - . | tar -C "$tree" -xf -
build="$tree/build-windows"
exe="$build/bin/tarnwick.exe"

make_exe() {
  cmake --build "$build" --target tarnwick -j4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "$1: the build failed"; finish resource_rebuild; }
}
# FILEVERSION as windres prints it back, e.g. "1,0,0,0".
file_version() { x86_64-w64-mingw32-windres -i "$exe" -O rc | sed -n 's/^ *FILEVERSION *//p' | tr -d ' '; }
# The version the manifest's own assembly identity names.
manifest_version() {
  wrestool -x --raw --type=24 "$exe" | grep -o '<assemblyIdentity type="win32" name="Tarnwick" version="[^"]*"' |
    sed 's/.*version="//; s/"$//'
}
icon_sum() { wrestool -x --raw --type=3 "$exe" | md5sum; }

cmake --preset windows -S "$tree" -DBUILD_TESTING=OFF -DTARNWICK_BENCHMARKS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure failed"; finish resource_rebuild; }
make_exe "first build"
old=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' "$tree/CMakeLists.txt" | head -n1)
[ -n "$old" ] || { fail "no VERSION line in project()"; finish resource_rebuild; }
[ "$(file_version)" = "${old//./,}" ] || fail "first build: FILEVERSION $(file_version), want ${old//./,}"
old_icon=$(icon_sum)

# A version no build has used, typed where the project types it.
sed -i "s/^\( *VERSION \)$old$/\19.8.7.6/" "$tree/CMakeLists.txt"
make_exe "after the version change"
got=$(file_version)
[ "$got" = 9,8,7,6 ] || fail "after the version change: FILEVERSION $got, want 9,8,7,6"
got=$(manifest_version)
[ "$got" = 9.8.7.6 ] || fail "after the version change: manifest version $got, want 9.8.7.6"

# The manifest alone.
sed -i 's/<!-- The layout/<!-- Edited here. The layout/' "$tree/res/tarnwick.manifest.in"
make_exe "after the manifest change"
wrestool -x --raw --type=24 "$exe" | grep -q 'Edited here' || fail "after the manifest change: the exe keeps the old manifest"

# Another icon: the drawing's tile in another colour.
sed -i 's/^\(NAVY, .* = \)(0, 0, 128)/\1(0, 0, 96)/' "$tree/tools/draw_icon.py"
grep -q '^NAVY, .* = (0, 0, 96)' "$tree/tools/draw_icon.py" || fail "could not change the drawing's colour"
make_exe "after the icon change"
[ "$(icon_sum)" != "$old_icon" ] || fail "after the icon change: the exe keeps the old icon"
finish resource_rebuild
