#!/usr/bin/env bash
# The .deb as `make deb` makes it, checked as a Debian packager would: its name and
# control fields, lintian, the hardened and stripped programs, the files a Debian user
# expects (copyright, changelog, manual pages), and that the programs find their libraries.
# package_test.sh BUILD-DIR DESKTOP-ID VERSION HOMEPAGE
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
build=$1 id=$2 version=$3 homepage=$4
for tool in lintian hardening-check man dpkg-parsechangelog readelf; do
  command -v "$tool" >/dev/null || { fail "$tool is missing (tools/setup installs it)"; finish package; }
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; finish package; }
deb="$work/tarnwick_${version}_amd64.deb"
[ -f "$deb" ] || { fail "no $(basename "$deb"): $(cd "$work" && ls ./*.deb)"; finish package; }

# Control fields: Depends as dpkg-shlibdeps computed it, plus the font the window shows.
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
for pkg in fonts-liberation2 'libc6 (>=' 'libqt6widgets6 (>=' 'libqt6gui6 (>=' 'libstdc++6 (>='; do
  grep -qF "$pkg" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done
while IFS='|' read -r name want; do
  [ "$(field "$name")" = "$want" ] || fail "$name is '$(field "$name")', not '$want'"
done <<FIELDS
Package|tarnwick
Version|$version
Architecture|amd64
Recommends|qt6-wayland, xdg-utils
Homepage|$homepage
Section|math
Priority|optional
FIELDS
grep -qE '^[^<>]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)" || fail "Maintainer '$(field Maintainer)'"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 4 ] || fail "the extended description is missing: $description"
grep -qx ' \.' <<<"$description" || fail "the extended description has one paragraph only"

# lintian: no error and no warning (informational tags are shown, not counted).
lintian --info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -E '^[EW]: ' "$work/lintian.log" || cat "$work/lintian.log")"

dpkg-deb -x "$deb" "$work/root"
r=$work/root
for f in usr/bin/tarnwick usr/bin/tarnwick-cli "usr/share/applications/$id.desktop" \
  "usr/share/metainfo/$id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/doc/tarnwick/copyright \
  usr/share/doc/tarnwick/changelog.gz usr/share/man/man1/tarnwick.1.gz usr/share/man/man1/tarnwick-cli.1.gz; do
  [ -f "$r/$f" ] || fail "the package does not install /$f"
done
# The icon at each size the desktop asks for, in 32-bit colour.
for n in 16 24 32 48 64 128 256; do
  got=$(file -b "$r/usr/share/icons/hicolor/${n}x$n/apps/$id.png")
  [[ $got == "PNG image data, $n x $n, 8-bit/color RGBA,"* ]] || fail "the ${n}x$n icon: $got"
done
grep -qx "Icon=$id" "$r/usr/share/applications/$id.desktop" || fail "the entry names another icon"
grep -qx "Exec=tarnwick" "$r/usr/share/applications/$id.desktop" || fail "the entry runs something else"
head -n1 "$r/usr/share/doc/tarnwick/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
zcat "$r/usr/share/doc/tarnwick/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version)"

# Both programs hardened, stripped, without .comment, and with every library they need.
# Control-flow protection is out of reach: Debian 12's dpkg-buildflags does not ask for it,
# and glibc's start-up files (Scrt1.o, crti.o) carry no IBT/SHSTK note for a program to inherit.
check=(hardening-check --nocfprotection)
for p in tarnwick tarnwick-cli; do
  bin=$r/usr/bin/$p
  report=$("${check[@]}" --verbose "$bin")
  status=$?
  # The window calls no fortifiable function whose size can be checked at run time (only
  # memcpy, memmove, memset on Qt's buffers): hardening-check documents that as a false
  # alarm, so there the other checks must hold and fortify must fail for that reason alone.
  if [ $status -ne 0 ] && [ $p = tarnwick ] &&
    grep -q 'Fortify Source functions: no, only unprotected functions found' <<<"$report" &&
    ! grep -E '^\s+unprotected: ' <<<"$report" | grep -qvE 'unprotected: (memcpy|memmove|memset)$'; then
    "${check[@]}" --nofortify "$bin" >/dev/null
    status=$?
  fi
  [ $status -eq 0 ] || fail "hardening-check $p:"$'\n'"$report"
  readelf -S "$bin" | grep -qE '\.comment|\.debug_' && fail "$p keeps its .comment or debugging sections"
  ldd "$bin" | grep -q 'not found' && fail "$p misses libraries: $(ldd "$bin" | grep 'not found')"
done

# The manual pages render without a warning, and tarnwick-cli's names every option --help names.
for p in tarnwick tarnwick-cli; do
  LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$r/usr/share/man/man1/$p.1.gz" 2>"$work/$p.err" |
    col -b >"$work/$p.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "man -l $p failed: $(cat "$work/$p.err")"
  [ -s "$work/$p.err" ] && fail "man -l $p warns: $(cat "$work/$p.err")"
done
options=$("$r/usr/bin/tarnwick-cli" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
[ "$(wc -l <<<"$options")" -ge 8 ] || fail "--help names too few options: $options"
for o in $options; do
  grep -qF -- "$o" "$work/tarnwick-cli.txt" || fail "tarnwick-cli(1) does not name $o"
done
grep -qF "tarnwick-cli $version" "$work/tarnwick-cli.txt" || fail "tarnwick-cli(1) is not of version $version"
for section in ENVIRONMENT FILES; do
  grep -qx "$section" "$work/tarnwick.txt" || fail "tarnwick(1) has no $section section"
done
for name in DISPLAY QT_QPA_PLATFORM Xft.dpi "/usr/share/applications/$id.desktop"; do
  grep -qF -- "$name" "$work/tarnwick.txt" || fail "tarnwick(1) does not mention $name"
done
finish package
