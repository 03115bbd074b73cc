#!/usr/bin/env bash
# The Debian packages as `make deb` makes them (dpkg-buildpackage on debian/), checked as a
# Debian packager would: two builds in different folders give the same .deb files; the
# package list holds what the build and the packages need; lintian on the .changes; the
# control fields; the hardened, stripped programs and their -dbgsym packages; the files a
# Debian user expects (copyright, changelog, manual pages, icons).
# package_test.sh SOURCE-DIR DESKTOP-ID HOMEPAGE
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
top=$1 id=$2 homepage=$3
for tool in dpkg-buildpackage dh lintian hardening-check man dpkg-parsechangelog readelf file; do
  command -v "$tool" >/dev/null || { fail "$tool is missing (tools/setup installs it)"; finish package; }
done
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
debs="tarnwick tarnwick-mpi tarnwick-dbgsym tarnwick-mpi-dbgsym"

# Reproducible without the builder setting anything: the second build in a deeper folder,
# later, in another time zone and locale, with another umask and number of jobs.
"$top/tools/build-deb" "$work/a" >"$work/build-a.out" 2>&1 ||
  { cat "$work/build-a.out"; fail "dpkg-buildpackage failed"; finish package; }
(umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=parallel=3 \
  "$top/tools/build-deb" "$work/b/elsewhere/deeper") >"$work/build-b.out" 2>&1 ||
  { cat "$work/build-b.out"; fail "the second dpkg-buildpackage failed"; finish package; }
for p in $debs; do
  deb=${p}_${version}_$arch.deb
  [ -f "$work/a/$deb" ] || { fail "no $deb: $(cd "$work/a" && ls)"; continue; }
  cmp -s "$work/a/$deb" "$work/b/elsewhere/deeper/$deb" || fail "$deb differs between two builds"
done
changes=$work/a/tarnwick_${version}_$arch.changes
for f in "$changes" "$work/a/tarnwick_${version}_$arch.buildinfo" "$work/a/tarnwick_$version.dsc"; do
  [ -f "$f" ] || fail "dpkg-buildpackage made no $(basename "$f")"
done
[ -f "$changes" ] || finish package

# lintian on everything uploaded: no error and no warning (informational tags are shown).
lintian --info --fail-on error,warning "$changes" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -E '^[EW]: ' "$work/lintian.log" || cat "$work/lintian.log")"

# The package list: debian/control's Build-Depends are what `make deb` installs, and what
# the built packages depend on, beyond the libraries they link, is what `make run` and
# `make test` install (the window without its font would be laid out wrongly).
section() {
  awk -v want="$1" '{ sub(/#.*/, ""); gsub(/[ \t]/, "") } /^\[.*\]$/ { s = $0; next }
    $0 != "" && (want == "" || s == "[" want "]")' "$top/tools/packages.txt"
}
names() { tr ',|' '\n\n' | sed 's/([^)]*)//; s/\[.*\]//; s/:any//; s/^ *//; s/ *$//' | grep -v '^\$\|^$'; }
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$top/debian/control" | sed '$d; s/^Build-Depends://' |
  names | sed 's/^debhelper-compat$/debhelper/')
[ -n "$build_depends" ] || fail "debian/control has no Build-Depends"
for pkg in $build_depends; do
  section deb | grep -qx "$pkg" || fail "Build-Depends $pkg is not in tools/packages.txt's [deb] section"
done
field() { dpkg-deb -f "$work/a/${1}_${version}_$arch.deb" "$2"; }
for pkg in $(field tarnwick Depends | names | grep -v '^lib'); do
  section window | grep -qx "$pkg" || fail "tarnwick depends on $pkg, which tools/packages.txt's [window] lacks"
done
for pkg in $(field tarnwick-mpi Depends | names | grep -v '^lib'); do
  section "" | grep -qx "$pkg" || fail "tarnwick-mpi depends on $pkg, which tools/packages.txt lacks"
done

# Control fields: Depends as dpkg-shlibdeps computed them, plus the font the window shows;
# the window's package does not bring in Open MPI.
depends=$(field tarnwick Depends)
for pkg in fonts-liberation2 'libc6 (>=' 'libqt6widgets6 (>=' 'libqt6gui6 (>=' 'libstdc++6 (>='; do
  grep -qF "$pkg" <<<"$depends" || fail "tarnwick's Depends lacks $pkg: $depends"
done
grep -q mpi <<<"$depends" && fail "tarnwick depends on MPI: $depends"
for pkg in openmpi-bin 'libopenmpi3 (>='; do
  grep -qF "$pkg" <<<"$(field tarnwick-mpi Depends)" || fail "tarnwick-mpi's Depends lacks $pkg"
done
table <<FIELDS
tarnwick|Version|$version
tarnwick|Architecture|$arch
tarnwick|Recommends|qt6-wayland, xdg-utils
tarnwick|Homepage|$homepage
tarnwick|Section|math
tarnwick-mpi|Version|$version
tarnwick-mpi|Source|tarnwick
tarnwick-mpi|Homepage|$homepage
FIELDS
for row in "${rows[@]}"; do
  IFS='|' read -r p name want <<<"$row"
  ran
  [ "$(field "$p" "$name")" = "$want" ] || fail "$p's $name is '$(field "$p" "$name")', not '$want'"
done
all_ran "control fields"
for p in tarnwick tarnwick-mpi; do
  grep -qE '^[^<>]+ <[^@ ]+@[^> ]+>$' <<<"$(field $p Maintainer)" || fail "$p's Maintainer '$(field $p Maintainer)'"
  description=$(field $p Description)
  [ "$(wc -l <<<"$description")" -ge 4 ] && grep -qx ' \.' <<<"$description" ||
    fail "$p's extended description is missing or one paragraph: $description"
done

r=$work/root
for p in $debs; do dpkg-deb -x "$work/a/${p}_${version}_$arch.deb" "$r"; done
for f in usr/bin/tarnwick usr/bin/tarnwick-cli usr/bin/tarnwick-mpi "usr/share/applications/$id.desktop" \
  "usr/share/metainfo/$id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/doc/tarnwick/copyright \
  usr/share/doc/tarnwick/changelog.gz usr/share/doc/tarnwick-mpi/copyright \
  usr/share/man/man1/tarnwick.1.gz usr/share/man/man1/tarnwick-cli.1.gz usr/share/man/man1/tarnwick-mpi.1.gz; do
  [ -f "$r/$f" ] || fail "the packages do not install /$f"
done
# The icon at each size the desktop asks for, in 32-bit colour.
for n in 16 24 32 48 64 128 256; do
  got=$(file -b "$r/usr/share/icons/hicolor/${n}x$n/apps/$id.png")
  [[ $got == "PNG image data, $n x $n, 8-bit/color RGBA,"* ]] || fail "the ${n}x$n icon: $got"
done
dpkg-deb -c "$work/a/tarnwick_${version}_$arch.deb" | grep -q 'usr/bin/tarnwick-mpi' &&
  fail "tarnwick-mpi is in the tarnwick package"
grep -qx "Icon=$id" "$r/usr/share/applications/$id.desktop" || fail "the entry names another icon"
grep -qx "Exec=tarnwick" "$r/usr/share/applications/$id.desktop" || fail "the entry runs something else"
grep -q "<release version=\"$version\"" "$r/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream record's release is not $version"
# The copyright file is Debian's machine-readable form, with the licence's own text.
copyright=$r/usr/share/doc/tarnwick/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
diff <(sed -n '/^Permission/,$p' "$top/LICENSE") \
  <(awk -v RS= '/^License: Expat\n/' "$copyright" | sed '1d; s/^ //; s/^\.$//') >"$work/licence.diff" ||
  fail "the copyright file's Expat text is not LICENSE's: $(cat "$work/licence.diff")"
zcat "$r/usr/share/doc/tarnwick/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version)"

# The programs hardened, stripped and with every library they need; their debugging
# symbols in the -dbgsym packages under their build ids.
# Control-flow protection is out of reach: Debian 12's dpkg-buildflags does not ask for it,
# and glibc's start-up files (Scrt1.o, crti.o) carry no IBT/SHSTK note for a program to inherit.
check=(hardening-check --nocfprotection)
for p in tarnwick tarnwick-cli tarnwick-mpi; do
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
  build_id=$(readelf -n "$bin" | sed -n 's/^ *Build ID: //p')
  [ -n "$build_id" ] && [ -f "$r/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
    fail "no debugging symbols for $p (build id '$build_id') in the -dbgsym packages"
done

# The manual pages render without a warning; tarnwick-cli's names every option --help names.
for p in tarnwick tarnwick-cli tarnwick-mpi; do
  LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$r/usr/share/man/man1/$p.1.gz" 2>"$work/$p.err" |
    col -b >"$work/$p.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "man -l $p failed: $(cat "$work/$p.err")"
  [ -s "$work/$p.err" ] && fail "man -l $p warns: $(cat "$work/$p.err")"
  grep -qF "Tarnwick $version" "$work/$p.txt" || grep -qF "$p $version" "$work/$p.txt" ||
    fail "$p(1) is not of version $version"
done
options=$("$r/usr/bin/tarnwick-cli" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
[ "$(wc -l <<<"$options")" -ge 8 ] || fail "--help names too few options: $options"
for o in $options; do
  grep -qF -- "$o" "$work/tarnwick-cli.txt" || fail "tarnwick-cli(1) does not name $o"
done
for section in ENVIRONMENT FILES; do
  grep -qx "$section" "$work/tarnwick.txt" || fail "tarnwick(1) has no $section section"
done
for name in DISPLAY QT_QPA_PLATFORM Xft.dpi "/usr/share/applications/$id.desktop"; do
  grep -qF -- "$name" "$work/tarnwick.txt" || fail "tarnwick(1) does not mention $name"
done
finish package
