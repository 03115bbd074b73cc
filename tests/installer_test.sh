#!/usr/bin/env bash
# The Windows downloads. The portable zip's contents; then the installer under Wine
# in a fresh prefix, used as a person or a deployment tool would: the wizard up to
# its licence page and cancelled, a silent install, the program started from Program
# Files, the Start-menu shortcut and the entry in Apps and features read back, a
# silent uninstall, and the prefix compared with how it was before.
# installer_test.sh WINDOWS-BUILD-DIR SCRATCH-DIR VERSION HOMEPAGE
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1 version=$3 homepage=$4
work=$2
rm -rf "$work"  # a fresh prefix and home inside the build tree, never ~/.wine
. "$here/lib.sh"
name=tarnwick-$version-win64
setup="$build/$name.exe" zip="$build/$name.zip" exe="$build/bin/tarnwick.exe"
[ -f "$setup" ] && [ -f "$zip" ] && [ -f "$build/bin/wintest.exe" ] ||
  { echo "build the Windows downloads first (make windows)"; exit 1; }

# The zip: one folder named like the download, holding the program, its licence and a read-me.
printf '%s\n' "$name/" "$name/LICENSE.txt" "$name/README.txt" "$name/tarnwick.exe" >"$work/want.zip"
unzip -Z1 "$zip" | sort >"$work/zip" || fail "the zip cannot be read"
# Some zip writers list no folder entry; a folder entry is not a file the user sees.
grep -qx "$name/" "$work/zip" || { echo "$name/" >>"$work/zip"; sort -o "$work/zip" "$work/zip"; }
cmp -s "$work/zip" "$work/want.zip" || fail "the zip holds: $(tr '\n' ' ' <"$work/zip")"
unzip -p "$zip" "$name/tarnwick.exe" | cmp -s - "$exe" || fail "the zip's tarnwick.exe is not the one built"
unzip -p "$zip" "$name/LICENSE.txt" | cmp -s - "$here/../LICENSE" || fail "the zip's licence is not LICENSE"
readme=$(unzip -p "$zip" "$name/README.txt")
for says in tarnwick.exe LICENSE.txt "$homepage" "delete this folder"; do
  grep -qiF -- "$says" <<<"$readme" || fail "the read-me does not mention \"$says\""
done

start_wine

W() { wine "$build/bin/wintest.exe" "$@" | tr -d '\r'; }
drive="$WINEPREFIX/drive_c"
dir='C:\Program Files\Tarnwick'
unixdir="$drive/Program Files/Tarnwick"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarnwick"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
vendor_key='HKLM\Software\The Tarnwick project'

# The installer's own version record, as Explorer's Properties show it.
got=$(W version "$(winepath -w "$setup")")
[ "$got" = "file=$version product=$version prerelease=0 translation=0409,1200 block040904E4=no" ] ||
  fail "the installer's version record: $got"

# Every file under C:\ and the registry where an installer writes. Left out: a user's
# Temp folder (the uninstaller runs from a copy of itself there, which Windows keeps
# too) and keys Wine itself rewrites as programs run (network cards, the session's
# colours and metrics).
snapshot() {
  (cd "$drive" && find . -path './users/*/Temp' -prune -o -print | sort) >"$1.files"
  : >"$1.reg"
  for hive in 'HKLM\Software' 'HKLM\System\CurrentControlSet\Control\Session Manager' HKCU; do
    wine reg export "$hive" "$work/reg.tmp" /y >/dev/null 2>&1 || fail "reg export $hive"
    iconv -f UTF-16 -t UTF-8 "$work/reg.tmp" | tr -d '\r' |
      awk '/^\[/ { wine = /\\NetworkCards\\|\\Wine\\Temporary System Parameters\\/ } !wine' >>"$1.reg"
  done
}
snapshot "$work/before"

# The wizard as a person starts it: Next on the welcome page shows the licence in full;
# Cancel, confirmed, ends it having installed nothing (the last comparison shows that).
spawn wine "$setup"
wizard=$spawned
W texts "Tarnwick Setup" | grep -q "Welcome to Tarnwick Setup" || fail "no welcome page"
xdotool key Return
licence_shown() {
  W texts "Tarnwick Setup" | sed 's/^RichEdit20W: //' >"$work/page" && grep -qx "Static: License Agreement" "$work/page"
}
poll 10 licence_shown || fail "Next did not lead to the licence: $(head -c 600 "$work/page")"
missing=$(grep . "$here/../LICENSE" | grep -vxF -f "$work/page")
[ -z "$missing" ] || fail "the licence page lacks: $(head -n 3 <<<"$missing")"
xdotool key Escape
asks() { W texts "Tarnwick Setup" | grep -q "Are you sure you want to quit Tarnwick Setup?"; }
poll 10 asks || fail "Cancel did not ask to confirm"
xdotool key Return
exits "$wizard" 1 "the wizard cancelled"

timeout 60 wine "$setup" /S || fail "the silent install failed ($?)"
for f in tarnwick.exe LICENSE.txt Uninstall.exe; do
  [ -f "$unixdir/$f" ] || fail "the install has no $dir\\$f"
done
cmp -s "$unixdir/tarnwick.exe" "$exe" || fail "the installed tarnwick.exe is not the one built"
# The installer and the uninstaller show the program's icon (Explorer, Apps and features).
icon() { wrestool -x --type=14 "$1" 2>/dev/null; }
for f in "$setup" "$unixdir/Uninstall.exe"; do
  icon "$f" >"$work/icon" && [ -s "$work/icon" ] && icon "$exe" | cmp -s - "$work/icon" ||
    fail "$(basename "$f") shows another icon"
done

# The installed program starts, shows its window and closes cleanly.
spawn wine "$dir\\tarnwick.exe"
pid=$spawned
found=$(W find) || fail "the installed program shows no window titled Tarnwick"
case $found in count=1\ *) ;; *) fail "windows found: $found" ;; esac
W close || fail "could not ask the window to close"
exits "$pid" 0 "the installed program after WM_CLOSE"

[ -f "$menu/Tarnwick.lnk" ] || fail "no Start-menu shortcut Tarnwick.lnk"
got=$(W shortcut "$(winepath -w "$menu/Tarnwick.lnk")")
[ "$got" = "target=$dir\\tarnwick.exe icon=$dir\\tarnwick.exe,0" ] || fail "the shortcut: $got"

# The entry in Apps and features: NAME|TYPE|VALUE, one a line.
wine reg query "$key" 2>/dev/null | tr -d '\r' |
  sed -n 's/^    \([^ ].*[^ ]\)    \(REG_[A-Z_]*\)    \(.*\)$/\1|\2|\3/p' >"$work/entry"
for want in "DisplayName|REG_SZ|Tarnwick" "DisplayVersion|REG_SZ|$version" \
  "Publisher|REG_SZ|The Tarnwick project" "DisplayIcon|REG_SZ|$dir\\tarnwick.exe" \
  "URLInfoAbout|REG_SZ|$homepage" "UninstallString|REG_SZ|\"$dir\\Uninstall.exe\""; do
  grep -qxF -- "$want" "$work/entry" || fail "the uninstall entry lacks $want"
done
# The size it states is the files' size in KiB.
size=$(sed -n 's/^EstimatedSize|REG_DWORD|//p' "$work/entry")
bytes=$(cat "$unixdir"/* | wc -c)
[ -n "$size" ] && [ $((size)) -ge $((bytes / 1024)) ] && [ $((size)) -le $((bytes / 1024 + 3)) ] ||
  fail "EstimatedSize ${size:-missing}, the files are $bytes bytes"

# The uninstaller as Apps and features starts it: it hands over to its copy and returns.
wine "$dir\\Uninstall.exe" /S || fail "the silent uninstall failed ($?)"
gone() { [ ! -e "$unixdir" ] && ! wine reg query "$key" >/dev/null 2>&1; }
poll 30 gone || fail "the uninstaller left $dir or its entry"
timeout 30 wineserver -w  # every Wine process, the uninstaller's copy too, has ended
[ ! -e "$menu" ] || fail "the Start-menu folder stays: $(ls "$menu")"
! wine reg query "$vendor_key" >/dev/null 2>&1 || fail "the uninstaller left $vendor_key"
snapshot "$work/after"
for part in files reg; do
  diff "$work/before.$part" "$work/after.$part" >"$work/diff" ||
    fail "left behind or changed in $part: $(head -c 2000 "$work/diff")"
done
finish windows_installer
