#!/usr/bin/env bash
# The Windows downloads. The portable zip's contents; then the installer under Wine,
# used as a person or a deployment tool would, each case in a fresh prefix:
#  1. all users: the wizard up to its licence page and cancelled; a silent install,
#     the files, shortcut and uninstall entry it adds; the program started from it;
#     a silent install over a running copy (closed and replaced) and over a copy that
#     cannot be closed (exit 2, the old install intact); the uninstaller likewise;
#     a silent uninstall after which the prefix is as it was;
#  2. a custom folder: the wizard (asking to close a running Tarnwick first) and a
#     silent reinstall keep it, the finish page starts the program; the uninstaller's
#     wizard asks to close it too;
#  3. the current user only (/CurrentUser): under %LOCALAPPDATA%\Programs and HKCU,
#     upgraded in place by a plain /S, removed by the entry's QuietUninstallString.
# installer_test.sh WINDOWS-BUILD-DIR SCRATCH-DIR VERSION HOMEPAGE
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1 version=$3 homepage=$4
work=$2
rm -rf "$work"  # fresh prefixes and a home inside the build tree, never ~/.wine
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
# Its text files end each line with CR LF, as Notepad on any Windows shows them.
crlf() { sed 's/$/\r/' "$1"; }
unzip -p "$zip" "$name/LICENSE.txt" | cmp -s - <(crlf "$here/../LICENSE") ||
  fail "the zip's licence is not LICENSE with CR LF line ends"
unzip -p "$zip" "$name/README.txt" | cmp -s - <(crlf "$here/../res/portable/README.txt") ||
  fail "the zip's read-me is not res/portable/README.txt with CR LF line ends"
readme=$(unzip -p "$zip" "$name/README.txt")
for says in tarnwick.exe LICENSE.txt "$homepage" "delete this folder"; do
  grep -qiF -- "$says" <<<"$readme" || fail "the read-me does not mention \"$says\""
done

start_wine
timeout 30 wineserver -w || fail "the Wine server did not end after wineboot"  # it saves the registry
cp -a "$WINEPREFIX" "$work/pristine"
# fresh_prefix NAME: a copy of the prefix as wineboot left it, for the next case, with a
# server of its own (as start_wine starts one); the last prefix's programs are ended.
fresh_prefix() {
  timeout 10 wineserver -k 2>/dev/null
  ended "$wineserver_pid" >/dev/null
  export WINEPREFIX="$work/$1"
  cp -a "$work/pristine" "$WINEPREFIX"
  start_wineserver
  drive="$WINEPREFIX/drive_c"
}
drive="$WINEPREFIX/drive_c"

W() { wine "$build/bin/wintest.exe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
win() { wine cmd /c echo "%$1%" | tr -d '\r'; }
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
pf='C:\Program Files\Tarnwick'
all_menu='ProgramData/Microsoft/Windows/Start Menu/Programs'

# The installer's own version record, as Explorer's Properties show it.
got=$(W version "$(winepath -w "$setup")")
want="file=$version product=$version prerelease=0 translation=0409,1200 block040904E4=no"
want+=" FileVersion=$version ProductVersion=$version"
[ "$got" = "$want" ] || fail "the installer's version record: $got, want $want"
# The installer (and the uninstaller it writes, below) declare themselves DPI-aware.
dpi_aware() { wrestool -x --raw --type=24 "$1" 2>/dev/null | grep -q '<dpiAware[^>]*>true</dpiAware>'; }
dpi_aware "$setup" || fail "the installer's manifest does not declare it DPI-aware"

# Every file under C:\ and the registry where an installer writes. Left out: a user's
# Temp folder (the uninstaller runs from a copy of itself there, which Windows keeps
# too) and keys Wine itself rewrites as programs run (network cards, the session's
# colours and metrics, and HKCU\Console: the console settings Wine's console host writes,
# at a moment that depends on the machine's load, for this script's own console programs;
# the installer and uninstaller start none).
snapshot() {
  (cd "$drive" && find . -path './users/*/Temp' -prune -o -print | sort) >"$1.files"
  : >"$1.reg"
  for hive in 'HKLM\Software' 'HKLM\System\CurrentControlSet\Control\Session Manager' HKCU; do
    wine reg export "$hive" "$work/reg.tmp" /y >/dev/null 2>&1 || fail "reg export $hive"
    iconv -f UTF-16 -t UTF-8 "$work/reg.tmp" | tr -d '\r' |
      awk '/^\[/ { wine = /\\NetworkCards\\|\\Wine\\Temporary System Parameters\\|^\[HKEY_CURRENT_USER\\Console[]\\]/ }
        !wine' >>"$1.reg"
  done
}
# unchanged BEFORE: the prefix is as the snapshot BEFORE found it.
unchanged() {
  snapshot "$work/now"
  for part in files reg; do
    diff "$1.$part" "$work/now.$part" >"$work/diff" ||
      fail "left behind or changed in $part: $(head -c 2000 "$work/diff")"
  done
}
# added BEFORE PATH...: the files under C:\ now that the snapshot BEFORE lacked are PATH...
added() {
  local before=$1
  shift
  snapshot "$work/now"
  printf '%s\n' "$@" | sort >"$work/want.added"
  comm -13 "$before.files" "$work/now.files" | diff "$work/want.added" - >"$work/diff" ||
    fail "the install added other files: $(head -c 1500 "$work/diff")"
}
# entry HIVE: the uninstall entry in HIVE as NAME|TYPE|VALUE lines, sorted; empty when none.
entry() {
  wine reg query "$1\\$key" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    \([^ ].*[^ ]\)    \(REG_[A-Z_]*\)    \(.*\)$/\1|\2|\3/p' | sort
}
# check_entry HIVE FOLDER UNIXFOLDER: the entry has exactly the documented values for an
# install in FOLDER, and the size it states is the files' size in KiB.
check_entry() {
  entry "$1" >"$work/entry"
  sort >"$work/want.entry" <<EOF
DisplayName|REG_SZ|Tarnwick
DisplayVersion|REG_SZ|$version
Publisher|REG_SZ|The Tarnwick project
DisplayIcon|REG_SZ|$2\\tarnwick.exe
InstallLocation|REG_SZ|$2
UninstallString|REG_SZ|"$2\\Uninstall.exe"
QuietUninstallString|REG_SZ|"$2\\Uninstall.exe" /S
URLInfoAbout|REG_SZ|$homepage
NoModify|REG_DWORD|0x1
NoRepair|REG_DWORD|0x1
EOF
  grep -v '^EstimatedSize|' "$work/entry" | diff "$work/want.entry" - >"$work/diff" ||
    fail "the $1 uninstall entry differs: $(cat "$work/diff")"
  local size bytes
  size=$(sed -n 's/^EstimatedSize|REG_DWORD|//p' "$work/entry")
  bytes=$(cat "$3"/* | wc -c)
  [ -n "$size" ] && [ $((size)) -ge $((bytes / 1024)) ] && [ $((size)) -le $((bytes / 1024 + 3)) ] ||
    fail "EstimatedSize ${size:-missing} (want REG_DWORD), the files are $bytes bytes"
}
# no_entry HIVE
no_entry() { [ -z "$(entry "$1")" ] || fail "an uninstall entry under $1 too"; }
# installed UNIXFOLDER: the program is the one built, with its licence and uninstaller.
installed() {
  local f
  for f in tarnwick.exe LICENSE.txt Uninstall.exe; do
    [ -f "$1/$f" ] || fail "the install has no $f in $1"
  done
  cmp -s "$1/tarnwick.exe" "$exe" || fail "the installed tarnwick.exe is not the one built"
}
# shortcut LNK FOLDER: the Start-menu shortcut starts FOLDER's program with its icon.
shortcut() {
  local got
  got=$(W shortcut "$(winepath -w "$1")")
  [ "$got" = "target=$2\\tarnwick.exe icon=$2\\tarnwick.exe,0" ] || fail "the shortcut: $got"
}
# run_tarnwick WINDOWS-PATH: starts the program; it shows its window (pid in $tarnwick).
run_tarnwick() {
  spawn wine "$1"
  tarnwick=$spawned
  local found
  found=$(W find) || { fail "$1 shows no window titled Tarnwick"; return 1; }
  case $found in count=1\ *) ;; *) fail "windows found: $found" ;; esac
}
running() { kill -0 "$1" 2>/dev/null; }
# hold FOLDER: a stand-in for a Tarnwick that cannot be closed runs as FOLDER's
# tarnwick.exe, holding the file (pid in $holder).
hold() {
  spawn wine "$1\\tarnwick.exe" hold 120 >"$work/held"
  holder=$spawned
  poll 20 grep -q holding "$work/held" || fail "the stand-in did not start"
}

#--- 1. For all users -----------------------------------------------------------------
dir=$pf
unixdir="$drive/Program Files/Tarnwick"
snapshot "$work/before"

# The wizard as a person starts it: Next on the welcome page shows the licence in full;
# Cancel, confirmed, ends it having installed nothing (the last comparison shows that).
spawn wine "$setup"
wizard=$spawned
# (The wizard's window can be there a moment before its first page.)
page_has() { W texts "Tarnwick Setup" >"$work/page" && grep -qxF "$1" "$work/page"; }
poll 10 page_has "Static: Welcome to Tarnwick Setup" || fail "no welcome page: $(cat "$work/page")"
xdotool key Return
licence_shown() {
  W texts "Tarnwick Setup" | sed 's/^RichEdit20W: //' | tr -d '\r' >"$work/page" &&
    grep -qx "Static: License Agreement" "$work/page"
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
installed "$unixdir"
# The files it adds: the program's folder and one shortcut, no Uninstall shortcut.
added "$work/before" "./Program Files/Tarnwick" "./Program Files/Tarnwick/LICENSE.txt" \
  "./Program Files/Tarnwick/Uninstall.exe" "./Program Files/Tarnwick/tarnwick.exe" \
  "./$all_menu/Tarnwick.lnk"
# The installer and the uninstaller show the program's icon (Explorer, Apps and features).
icon() { wrestool -x --type=14 "$1" 2>/dev/null; }  # the icon group as an .ico: every image, in order
for f in "$setup" "$unixdir/Uninstall.exe"; do
  icon "$f" >"$work/icon" && [ -s "$work/icon" ] && icon "$exe" | cmp -s - "$work/icon" ||
    fail "$(basename "$f") shows another icon"
done
dpi_aware "$unixdir/Uninstall.exe" || fail "the uninstaller's manifest does not declare it DPI-aware"
shortcut "$drive/$all_menu/Tarnwick.lnk" "$dir"
check_entry HKLM "$dir" "$unixdir"
no_entry HKCU

# The installed program starts, shows its window and closes cleanly.
run_tarnwick "$dir\\tarnwick.exe"
W close || fail "could not ask the window to close"
exits "$tarnwick" 0 "the installed program after WM_CLOSE"

# A silent install over a running copy closes it and replaces it: an older tarnwick.exe
# (the same with bytes appended) runs while it installs.
echo older >>"$unixdir/tarnwick.exe"
run_tarnwick "$dir\\tarnwick.exe"
timeout 60 wine "$setup" /S
rc=$?
[ $rc -eq 0 ] || fail "the install over a running copy exited with $rc, want 0 (closed and replaced)"
! running "$tarnwick" || fail "the install left the running copy running"
cmp -s "$unixdir/tarnwick.exe" "$exe" || fail "the install over a running copy did not replace it"
exits "$tarnwick" 0 "the copy the install closed"

# A copy that does not close: the install stops with exit code 2 before it changes
# anything (the licence, marked here, is not rewritten), and the entry stays.
cp "$build/bin/wintest.exe" "$unixdir/tarnwick.exe"
echo marked >>"$unixdir/LICENSE.txt"
cp "$unixdir/LICENSE.txt" "$work/licence.marked"
entry HKLM >"$work/entry.held"
hold "$dir"
timeout 60 wine "$setup" /S
rc=$?
[ $rc -eq 2 ] || fail "the install over a copy that stays running exited with $rc, want 2"
cmp -s "$unixdir/tarnwick.exe" "$build/bin/wintest.exe" && cmp -s "$unixdir/LICENSE.txt" "$work/licence.marked" ||
  fail "the install that stopped changed the old install's files"
entry HKLM | cmp -s - "$work/entry.held" || fail "the install that stopped changed the old entry"
# The uninstaller likewise (run in place with _?= it waits and returns its exit code).
W run "\"$dir\\Uninstall.exe\" /S _?=$dir"
rc=$?
[ $rc -eq 2 ] || fail "the uninstall of a copy that stays running exited with $rc, want 2"
[ -f "$unixdir/LICENSE.txt" ] && [ -f "$unixdir/Uninstall.exe" ] && [ -f "$drive/$all_menu/Tarnwick.lnk" ] &&
  entry HKLM | cmp -s - "$work/entry.held" || fail "the uninstall that stopped removed parts of the install"
ended "$holder" 0 >/dev/null

# The uninstaller as Apps and features starts it, over a running Tarnwick: it hands over
# to its copy and returns; the copy closes the program and removes everything.
timeout 60 wine "$setup" /S || fail "the repair install failed ($?)"
run_tarnwick "$dir\\tarnwick.exe"
wine "$dir\\Uninstall.exe" /S || fail "the silent uninstall failed ($?)"
gone() { [ ! -e "$unixdir" ] && [ -z "$(entry HKLM)" ] && [ ! -e "$drive/$all_menu/Tarnwick.lnk" ]; }
poll 30 gone || fail "the uninstaller left $dir or its entry"
exits "$tarnwick" 0 "the copy the uninstaller closed"
# every Wine process, the uninstaller's copy too, has ended
timeout 30 wineserver -w || fail "Wine programs still ran 30 s after the uninstall"
unchanged "$work/before"

#--- 2. A folder of the user's choice -------------------------------------------------
fresh_prefix custom
dir='C:\Apps\Tarnwick'
unixdir="$drive/Apps/Tarnwick"
timeout 60 wine "$setup" /S "/D=$dir" || fail "the install to $dir failed ($?)"
installed "$unixdir"
# The wizard offers the folder in use, and installs for all users again (the choice its
# page offers an administrator); its last page starts the program.
run_tarnwick "$dir\\tarnwick.exe"
spawn wine "$setup"
wizard=$spawned
poll 10 page_has "Static: Welcome to Tarnwick Setup" || fail "no welcome page: $(cat "$work/page")"
xdotool key Return
poll 10 page_has "Static: License Agreement" && xdotool key Return
poll 10 page_has "Button: Install for anyone using this computer" &&
  page_has "Button: Install just for me" || fail "no page to choose for whom: $(cat "$work/page")"
xdotool key Return
poll 10 page_has "Edit: $dir" || fail "the wizard offers another folder: $(grep Edit "$work/page")"
# Tarnwick runs: Install asks to close it, and goes on once it is closed.
xdotool key Return
poll 30 page_has "Static: Tarnwick is running. Close it and press Retry." ||
  fail "the wizard did not ask to close Tarnwick: $(cat "$work/page")"
W close
exits "$tarnwick" 0 "Tarnwick closed while the wizard waits"
xdotool key Return
poll 30 page_has "Button: Run Tarnwick" || fail "the finish page has no Run Tarnwick box: $(cat "$work/page")"
xdotool key Return
W find >/dev/null || fail "Finish with Run Tarnwick checked did not start the program"
W close
exits "$wizard" 0 "the wizard's install"
# A silent reinstall without /D= goes there too: one copy, one entry, one shortcut.
timeout 60 wine "$setup" /S || fail "the silent reinstall failed ($?)"
installed "$unixdir"
[ ! -e "$drive/Program Files/Tarnwick" ] || fail "the reinstall made a second copy in $pf"
check_entry HKLM "$dir" "$unixdir"
no_entry HKCU
ls "$drive/$all_menu" | grep -i tarnwick >"$work/menu"
[ "$(cat "$work/menu")" = Tarnwick.lnk ] || fail "the Start menu holds: $(cat "$work/menu")"
shortcut "$drive/$all_menu/Tarnwick.lnk" "$dir"
# The uninstaller's wizard over a running Tarnwick asks the same, then removes it all.
run_tarnwick "$dir\\tarnwick.exe"
wine "$dir\\Uninstall.exe" || fail "the uninstaller did not start ($?)"
un_has() { W texts "Tarnwick Uninstall" >"$work/page" && grep -qxF "$1" "$work/page"; }
poll 20 un_has "Button: &Uninstall" || fail "no uninstall page: $(cat "$work/page")"
xdotool key Return
poll 30 un_has "Static: Tarnwick is running. Close it and press Retry." ||
  fail "the uninstaller did not ask to close Tarnwick: $(cat "$work/page")"
W close
exits "$tarnwick" 0 "Tarnwick closed while the uninstaller waits"
xdotool key Return
poll 30 un_has "Button: &Close" && xdotool key Return
poll 30 gone || fail "the uninstaller's wizard left $dir, its entry or its shortcut"

#--- 3. The current user only ---------------------------------------------------------
fresh_prefix user
appdata=$(win APPDATA) local=$(win LOCALAPPDATA)
# The places every per-user install shares, which a Windows profile has already.
mkdir -p "$(winepath -u "$local")/Programs"
wine reg add "HKCU\\${key%\\*}" /f >/dev/null 2>&1
snapshot "$work/before"
dir="$local\\Programs\\Tarnwick"
unixdir=$(winepath -u "$dir")
unixdir=${unixdir%/}
menu="$(winepath -u "$appdata")/Microsoft/Windows/Start Menu/Programs"
timeout 60 wine "$setup" /CurrentUser /S || fail "the per-user install failed ($?)"
installed "$unixdir"
check_entry HKCU "$dir" "$unixdir"
no_entry HKLM
rel() { realpath --relative-to="$drive" "$1" | sed 's|^|./|'; }
added "$work/before" "$(rel "$unixdir")" "$(rel "$unixdir")/LICENSE.txt" "$(rel "$unixdir")/Uninstall.exe" \
  "$(rel "$unixdir")/tarnwick.exe" "$(rel "$menu")/Tarnwick.lnk"
shortcut "$menu/Tarnwick.lnk" "$dir"
# Run again by an administrator without /CurrentUser, it upgrades the per-user install.
timeout 60 wine "$setup" /S || fail "the per-user reinstall failed ($?)"
no_entry HKLM
check_entry HKCU "$dir" "$unixdir"
[ ! -e "$drive/Program Files/Tarnwick" ] || fail "the per-user reinstall made a copy in $pf"
# A deployment tool removes it with the entry's QuietUninstallString.
quiet=$(entry HKCU | sed -n 's/^QuietUninstallString|REG_SZ|//p')
W run "$quiet" || fail "$quiet failed ($?)"
poll 30 bash -c "[ ! -e '$unixdir' ]" || fail "the per-user uninstall left $dir"
timeout 30 wineserver -w || fail "Wine programs still ran 30 s after the uninstall"
unchanged "$work/before"

finish windows_installer
