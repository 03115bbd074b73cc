#!/usr/bin/env bash
# The Windows downloads. The portable zip's contents; then the installer under Wine,
# used as a person or a deployment tool would (the registered command lines started with
# CreateProcess, that one process waited for and its exit code read), each case in a fresh
# prefix:
#  1. all users: the wizard up to its licence page and cancelled; a silent install,
#     the files, shortcut and uninstall entry it adds; the program started from it;
#     silent installs over a running copy, a copy slow to close (both closed and
#     replaced), a copy that stops answering and one that holds its file without a
#     window (exit 2, the old install intact), while a portable copy elsewhere runs on;
#     the entry's QuietUninstallString likewise, then done when it returns, after which
#     the prefix is as it was;
#  2. a folder of the user's choice: /D= values that name no folder, or one that cannot be
#     written, refused with their codes and nothing written; the wizard (asking to close
#     a running Tarnwick, then a program holding its file) and a silent reinstall keep
#     the folder, the finish page starts the program through the shell; a second setup
#     while one runs; the uninstaller's wizard; the folders the install made are gone;
#  3. the current user only (/CurrentUser): under %LOCALAPPDATA%\Programs and HKCU,
#     upgraded in place by a plain /S, never doubled by /AllUsers; no downgrade without
#     /AllowDowngrade; with both modes installed each entry's QuietUninstallString removes
#     its own copy only; with Temp on another drive, 3010 and the rest gone at the restart.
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
# same_program FILE: FILE is the program built, but for the signature a build given a
# certificate adds (cmake/sign.cmake.in; removing it gives back the built bytes).
same_program() {
  rm -f "$work/sig" "$work/unsigned.exe"  # osslsigncode writes no file that is there already
  if osslsigncode extract-signature -in "$1" -out "$work/sig" >/dev/null 2>&1; then
    osslsigncode remove-signature -in "$1" -out "$work/unsigned.exe" >/dev/null 2>&1 &&
      cmp -s "$work/unsigned.exe" "$exe"
  else
    cmp -s "$1" "$exe"
  fi
}
unzip -p "$zip" "$name/tarnwick.exe" >"$work/carried.exe"
same_program "$work/carried.exe" || fail "the zip's tarnwick.exe is not the one built"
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
# deploy WHAT EXPECTED COMMAND-LINE: runs the command line as a deployment tool does and
# fails unless that process's exit code (all of it, as the tool reads it) is EXPECTED.
deploy() {
  local got
  got=$(W run "$3" </dev/null)
  [ "$got" = "$2" ] || fail "$1: exit code ${got:-none}, want $2 ($3)"
}
setup_line() { printf '"%s" %s' "$(winepath -w "$setup" </dev/null)" "$*"; }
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
# check_entry HIVE FOLDER UNIXFOLDER CREATED: the entry has exactly the documented values for
# an install in FOLDER that made the folders from CREATED down, and the size it states is
# the files' size in KiB.
check_entry() {
  entry "$1" >"$work/entry"
  sort >"$work/want.entry" <<EOF
DisplayName|REG_SZ|Tarnwick
DisplayVersion|REG_SZ|$version
Publisher|REG_SZ|The Tarnwick project
DisplayIcon|REG_SZ|$2\\tarnwick.exe
InstallLocation|REG_SZ|$2
UninstallString|REG_SZ|"$2\\Uninstall.exe" _?=$2
QuietUninstallString|REG_SZ|"$2\\Uninstall.exe" /S _?=$2
URLInfoAbout|REG_SZ|$homepage
NoModify|REG_DWORD|0x1
NoRepair|REG_DWORD|0x1
CreatedFolder|REG_SZ|$4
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
  same_program "$1/tarnwick.exe" || fail "the installed tarnwick.exe is not the one built"
}
# shortcut LNK FOLDER: the Start-menu shortcut starts FOLDER's program with its icon.
shortcut() {
  local got
  got=$(W shortcut "$(winepath -w "$1")")
  [ "$got" = "target=$2\\tarnwick.exe icon=$2\\tarnwick.exe,0" ] || fail "the shortcut: $got"
}
# run_tarnwick WINDOWS-PATH [COUNT]: starts the program; it shows its window, one of COUNT
# (1) shown by programs titled Tarnwick (pid in $tarnwick).
run_tarnwick() {
  spawn wine "$1"
  tarnwick=$spawned
  shows() { W find >"$work/found" && grep -q "^count=${2:-1} " "$work/found"; }
  poll 20 shows "$@" || fail "$1 shows no window titled Tarnwick: $(cat "$work/found")"
}
running() { kill -0 "$1" 2>/dev/null; }
# stand_in UNIXFOLDER WINDOWS-FOLDER KIND SECONDS: a stand-in runs as the folder's
# tarnwick.exe (pid in $holder): "hold" holds the file without a window, "slow" shows
# Tarnwick's window and takes SECONDS to close, "hung" shows it and stops answering.
stand_in() {
  cp "$build/bin/wintest.exe" "$1/tarnwick.exe"
  spawn wine "$2\\tarnwick.exe" "$3" "$4" >"$work/held"
  holder=$spawned
  poll 20 grep -qE 'holding|shown' "$work/held" || fail "the stand-in ($3) did not start"
}
# The zip's program run from a folder of its own: no install or uninstall may close it.
portable() {
  mkdir -p "$drive/Portable"
  cp "$work/carried.exe" "$drive/Portable/tarnwick.exe"
  run_tarnwick 'C:\Portable\tarnwick.exe' "${1:-1}"
  portable_pid=$tarnwick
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

deploy "the silent install" 0 "$(setup_line /S)"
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
check_entry HKLM "$dir" "$unixdir" "$dir"
no_entry HKCU

# The installed program starts, shows its window and closes cleanly.
run_tarnwick "$dir\\tarnwick.exe"
W close || fail "could not ask the window to close"
exits "$tarnwick" 0 "the installed program after WM_CLOSE"

# A portable copy runs elsewhere throughout; a silent install over a running copy closes
# that one only and replaces it: an older tarnwick.exe (the same with bytes appended).
portable
echo older >>"$unixdir/tarnwick.exe"
run_tarnwick "$dir\\tarnwick.exe" 2
deploy "the install over a running copy (closed and replaced)" 0 "$(setup_line /S)"
! running "$tarnwick" || fail "the install left the running copy running"
same_program "$unixdir/tarnwick.exe" || fail "the install over a running copy did not replace it"
exits "$tarnwick" 0 "the copy the install closed"
# A copy that takes a few seconds to close is waited for.
stand_in "$unixdir" "$dir" slow 3
deploy "the install over a copy slow to close" 0 "$(setup_line /S)"
same_program "$unixdir/tarnwick.exe" || fail "the install over a copy slow to close did not replace it"
exits "$holder" 0 "the copy slow to close"

# Copies that do not close, one that stops answering and one without a window: the install
# stops with exit code 2 before it changes anything (the licence, marked here, is not
# rewritten), and the entry stays; the entry's uninstall command likewise.
echo marked >>"$unixdir/LICENSE.txt"
cp "$unixdir/LICENSE.txt" "$work/licence.marked"
entry HKLM >"$work/entry.held"
quiet=$(entry HKLM | sed -n 's/^QuietUninstallString|REG_SZ|//p')
for kind in hung hold; do
  stand_in "$unixdir" "$dir" $kind 120
  cp "$unixdir/tarnwick.exe" "$work/stand-in.exe"
  started=$SECONDS
  deploy "the install over a copy that stays running ($kind)" 2 "$(setup_line /S)"
  echo "the install gave up on the $kind copy after $((SECONDS - started)) s"
  deploy "the uninstall of a copy that stays running ($kind)" 2 "$quiet"
  cmp -s "$unixdir/tarnwick.exe" "$work/stand-in.exe" && cmp -s "$unixdir/LICENSE.txt" "$work/licence.marked" &&
    [ -f "$unixdir/Uninstall.exe" ] && [ -f "$drive/$all_menu/Tarnwick.lnk" ] &&
    entry HKLM | cmp -s - "$work/entry.held" || fail "a setup that stopped ($kind) changed the install"
  ended "$holder" 0 >/dev/null
done
running "$portable_pid" || fail "the installs closed the portable copy"

# The entry's QuietUninstallString as a deployment tool runs it, over a running Tarnwick:
# when that process returns 0, everything is gone.
deploy "the repair install" 0 "$(setup_line /S)"
run_tarnwick "$dir\\tarnwick.exe" 2
deploy "the entry's QuietUninstallString" 0 "$quiet"
[ ! -e "$unixdir" ] && [ -z "$(entry HKLM)" ] && [ ! -e "$drive/$all_menu/Tarnwick.lnk" ] ||
  fail "the uninstall returned with $dir, its entry or its shortcut still there"
exits "$tarnwick" 0 "the copy the uninstaller closed"
running "$portable_pid" || fail "the uninstall closed the portable copy"
W close  # the portable copy, the only Tarnwick left
exits "$portable_pid" 0 "the portable copy"
rm -r "$drive/Portable"
# every Wine process has ended
timeout 30 wineserver -w || fail "Wine programs still ran 30 s after the uninstall"
unchanged "$work/before"

#--- 2. A folder of the user's choice -------------------------------------------------
fresh_prefix custom
dir='C:\Apps\Tarnwick'
unixdir="$drive/Apps/Tarnwick"
# Folders that cannot be installed to: refused, with nothing written. R: is a drive where
# nothing can be written, even by root.
ln -s /proc "$WINEPREFIX/dosdevices/r:"
touch "$drive/a-file"
snapshot "$work/before"
ran=0
while IFS='|' read -r code folder; do
  deploy "the install to /D=$folder" "$code" "$(setup_line /S "/D=$folder")"
  ran=$((ran + 1))
done <<EOF_FOLDERS
267|"$dir"
267|C:\\a-file
267|C:\\a-file\\Tarnwick
267|Q:\\Tarnwick
267|Apps\\Tarnwick
267|C:\\Apps\\Tar|nwick
5|R:\\Tarnwick
EOF_FOLDERS
[ $ran -eq 7 ] || fail "$ran of the 7 folders were tried"
timeout 30 wineserver -w
unchanged "$work/before"

deploy "the install to $dir" 0 "$(setup_line /S "/D=$dir")"
installed "$unixdir"
check_entry HKLM "$dir" "$unixdir" 'C:\Apps'
# Another folder while it is installed there: refused, one copy kept.
deploy "a second copy in another folder" 183 "$(setup_line /S '/D=C:\Other\Tarnwick')"
[ ! -e "$drive/Other" ] || fail "the refused install made C:\\Other"
# The wizard offers the folder in use, and installs for all users again (the choice its
# page offers an administrator); a second setup meanwhile waits, then gives up with 1618.
run_tarnwick "$dir\\tarnwick.exe"
spawn wine "$setup"
wizard=$spawned
poll 10 page_has "Static: Welcome to Tarnwick Setup" || fail "no welcome page: $(cat "$work/page")"
deploy "a second setup while the wizard runs" 1618 "$(setup_line /S)"
xdotool key Return
poll 10 page_has "Static: License Agreement" && xdotool key Return
poll 10 page_has "Button: Install for anyone using this computer" &&
  page_has "Button: Install just for me" || fail "no page to choose for whom: $(cat "$work/page")"
xdotool key Return
poll 10 page_has "Edit: $dir" || fail "the wizard offers another folder: $(grep Edit "$work/page")"
# Tarnwick runs: Install asks to close it; once closed, a program that still holds its
# file is named as such; once it ends, the install goes on.
xdotool key Return
poll 30 page_has "Static: Tarnwick is running. Close it and press Retry." ||
  fail "the wizard did not ask to close Tarnwick: $(cat "$work/page")"
W close
exits "$tarnwick" 0 "Tarnwick closed while the wizard waits"
stand_in "$unixdir" "$dir" hold 120
xdotool key Return
poll 30 page_has "Static: tarnwick.exe is in use by another program. Close it and press Retry." ||
  fail "the wizard did not say the file is in use: $(cat "$work/page")"
ended "$holder" 0 >/dev/null
xdotool key Return
poll 30 page_has "Button: Run Tarnwick" || fail "the finish page has no Run Tarnwick box: $(cat "$work/page")"
# The program it starts runs as the signed-in user, through the shell, not as the
# (possibly elevated) installer's child.
installer_pids=$(W pids "$(basename "$setup")")
xdotool key Return
poll 10 W find >/dev/null || fail "Finish with Run Tarnwick checked did not start the program"
parent=$(W parent)
[ -n "$installer_pids" ] && ! grep -qx "$parent" <<<"$installer_pids" ||
  fail "the finish page started Tarnwick as the installer's child ($parent; installer $installer_pids)"
W close
exits "$wizard" 0 "the wizard's install"
# A silent reinstall without /D= goes there too: one copy, one entry, one shortcut.
deploy "the silent reinstall" 0 "$(setup_line /S)"
installed "$unixdir"
[ ! -e "$drive/Program Files/Tarnwick" ] || fail "the reinstall made a second copy in $pf"
check_entry HKLM "$dir" "$unixdir" 'C:\Apps'
no_entry HKCU
ls "$drive/$all_menu" | grep -i tarnwick >"$work/menu"
[ "$(cat "$work/menu")" = Tarnwick.lnk ] || fail "the Start menu holds: $(cat "$work/menu")"
shortcut "$drive/$all_menu/Tarnwick.lnk" "$dir"
# The uninstaller's wizard, as Apps and features starts it, over a running Tarnwick asks
# the same, then removes it all, C:\Apps, which the install made, too.
run_tarnwick "$dir\\tarnwick.exe"
uninstall=$(entry HKLM | sed -n 's/^UninstallString|REG_SZ|//p')
spawn W run "$uninstall" </dev/null >/dev/null
uninstaller=$spawned
un_has() { W texts "Tarnwick Uninstall" >"$work/page" && grep -qxF "$1" "$work/page"; }
poll 20 un_has "Button: &Uninstall" || fail "no uninstall page: $(cat "$work/page")"
xdotool key Return
poll 30 un_has "Static: Tarnwick is running. Close it and press Retry." ||
  fail "the uninstaller did not ask to close Tarnwick: $(cat "$work/page")"
W close
exits "$tarnwick" 0 "Tarnwick closed while the uninstaller waits"
xdotool key Return
poll 30 un_has "Static: Uninstallation Complete" || fail "the uninstaller did not finish: $(cat "$work/page")"
xdotool key Return
exits "$uninstaller" 0 "the uninstaller's wizard"
[ ! -e "$drive/Apps" ] && [ -z "$(entry HKLM)" ] && [ ! -e "$drive/$all_menu/Tarnwick.lnk" ] ||
  fail "the uninstaller's wizard left C:\\Apps, its entry or its shortcut"
timeout 30 wineserver -w
unchanged "$work/before"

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
deploy "the per-user install" 0 "$(setup_line /CurrentUser /S)"
installed "$unixdir"
check_entry HKCU "$dir" "$unixdir" "$dir"
no_entry HKLM
rel() { realpath --relative-to="$drive" "$1" | sed 's|^|./|'; }
added "$work/before" "$(rel "$unixdir")" "$(rel "$unixdir")/LICENSE.txt" "$(rel "$unixdir")/Uninstall.exe" \
  "$(rel "$unixdir")/tarnwick.exe" "$(rel "$menu")/Tarnwick.lnk"
shortcut "$menu/Tarnwick.lnk" "$dir"
# Run again by an administrator without /CurrentUser, it upgrades the per-user install;
# with /AllUsers it refuses to make a second copy.
deploy "the per-user reinstall" 0 "$(setup_line /S)"
deploy "an all-users install over the per-user one" 183 "$(setup_line /AllUsers /S)"
no_entry HKLM
check_entry HKCU "$dir" "$unixdir" "$dir"
[ ! -e "$drive/Program Files/Tarnwick" ] || fail "a reinstall made a copy in $pf"
# A newer version installed: not replaced without /AllowDowngrade.
wine reg add "HKCU\\$key" /v DisplayVersion /d 99.0.0.0 /f >/dev/null 2>&1
deploy "a downgrade" 1638 "$(setup_line /S)"
entry HKCU | grep -qx 'DisplayVersion|REG_SZ|99.0.0.0' || fail "the refused downgrade changed the entry"
deploy "a downgrade with /AllowDowngrade" 0 "$(setup_line /S /AllowDowngrade)"
check_entry HKCU "$dir" "$unixdir" "$dir"

# Both modes installed (as an older setup could leave them): each entry's command removes
# its own copy and entry only.
wine reg export "HKCU\\$key" "$work/user-entry.reg" /y >/dev/null 2>&1
wine reg delete "HKCU\\$key" /f >/dev/null 2>&1
deploy "the all-users install beside it" 0 "$(setup_line /AllUsers /S)"
wine reg import "$work/user-entry.reg" >/dev/null 2>&1
check_entry HKLM "$pf" "$drive/Program Files/Tarnwick" "$pf"
deploy "the per-user QuietUninstallString" 0 "$(entry HKCU | sed -n 's/^QuietUninstallString|REG_SZ|//p')"
[ ! -e "$unixdir" ] && [ ! -e "$menu/Tarnwick.lnk" ] || fail "the per-user uninstall left its copy"
no_entry HKCU
check_entry HKLM "$pf" "$drive/Program Files/Tarnwick" "$pf"
[ -f "$drive/$all_menu/Tarnwick.lnk" ] || fail "the per-user uninstall removed the all-users shortcut"
deploy "the all-users QuietUninstallString" 0 "$(entry HKLM | sed -n 's/^QuietUninstallString|REG_SZ|//p')"
timeout 30 wineserver -w || fail "Wine programs still ran 30 s after the uninstall"
unchanged "$work/before"

# Temp on a drive of another file system, where the uninstaller cannot move its own file:
# it leaves that and the folder to the next restart, and says so with 3010.
other=$(mktemp -d /dev/shm/tarnwick-temp.XXXXXX)
mkdir "$other/Temp"
ln -s "$other" "$WINEPREFIX/dosdevices/t:"
deploy "the install before Temp moves" 0 "$(setup_line /AllUsers /S)"
for var in TEMP TMP; do wine reg add 'HKCU\Environment' /v $var /d 'T:\Temp' /f >/dev/null 2>&1; done
deploy "the uninstall with Temp on another drive" 3010 "$(entry HKLM | sed -n 's/^QuietUninstallString|REG_SZ|//p')"
[ "$(ls -A "$drive/Program Files/Tarnwick" 2>&1)" = Uninstall.exe ] && [ -z "$(entry HKLM)" ] ||
  fail "before the restart: $(ls -A "$drive/Program Files/Tarnwick" 2>&1), entry: $(entry HKLM | head -n 1)"
timeout 30 wineboot -r >/dev/null 2>&1
timeout 30 wineserver -w
[ ! -e "$drive/Program Files/Tarnwick" ] || fail "the restart left $pf"
rm -rf "$other"

finish windows_installer
