#!/usr/bin/env bash
# tarnwick.exe under Wine in a private X server, used as a person would: clicks
# and keys from xdotool, the memo read back by a helper with WM_GETTEXT.
# e2e_windows.sh WINDOWS-BIN-DIR SCREENSHOT-TOOL SCREENSHOT.png SCRATCH-DIR VERSION
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$1 screenshot=$2 shot=$3 version=$5
work=$4
rm -rf "$work"  # a fresh prefix and home inside the build tree, never ~/.wine
. "$here/lib.sh"
exe="$bin/tarnwick.exe"
[ -f "$exe" ] && [ -f "$bin/wintest.exe" ] || { echo "build the Windows program first (make windows)"; exit 1; }

start_wine

make_fake_opener "$work/bin" "$work/opened"
export PATH="$work/bin:$PATH"

W() { wine "$bin/wintest.exe" "$@"; }
crlf() { sed 's/$/\r/' "$@"; }
crlf "$here/data/description.txt" >"$work/want"
crlf "$here/data/report.txt" >"$work/report"
memo_is() { W text Edit >"$work/memo" && cmp -s "$work/memo" "$work/want"; }
click_on() {
  local x y w h
  read -r x y w h < <(W rect "$1")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}
launch() {
  spawn wine "$exe"
  pid=$spawned
  W find >"$work/find" || fail "no window titled Tarnwick"
}
no_box() { ! W box 0 >/dev/null 2>&1; }
# A key reaches the window a moment after xdotool has sent it: focus checks poll.
focus_is() { [ "$(W focus)" = "$1" ]; }
focus_left() { [ "$(W focus)" != "$1" ]; }
# focus_on CLASS: Tab until that control has the focus, each Tab waited for.
focus_on() {
  local tabs was
  for tabs in 1 2 3; do
    was=$(W focus)
    [ "$was" = "$1" ] && return 0
    xdotool key Tab
    poll 5 focus_left "$was"
  done
  focus_is "$1"
}

launch
# count x y w h (outer), cw ch (client), sw sh (screen), dpi
eval "$(tr ' ' '\n' <"$work/find" | sed 's/^/f_/')"
[ "$f_count" -eq 1 ] || fail "$f_count windows, want 1"
[ "$f_dpi" -eq 96 ] || fail "Wine reports $f_dpi dpi, not the 96 set in its registry"
window_at 96
[ "$f_cw"x"$f_ch" = "$client" ] || fail "client ${f_cw}x$f_ch, want $client at 96 dpi"
[ $((2 * f_x + f_w - f_sw)) -le 1 ] && [ $((f_sw - 2 * f_x - f_w)) -le 1 ] || fail "x $f_x is not centred"
[ $((2 * f_y + f_h - f_sh)) -le 1 ] && [ $((f_sh - 2 * f_y - f_h)) -le 1 ] || fail "y $f_y is not centred"
poll 5 focus_is Button || fail "the focus starts on $(W focus), not the button"
# The credit line, and only it, is drawn in blue.
[ "$(W blue Static)" -gt 100 ] || fail "the credit line is not blue"
[ "$(W blue Edit)" -eq 0 ] && [ "$(W blue Button)" -eq 0 ] || fail "blue outside the credit line"
# Bold, underlined, centred, with the hand cursor; the other controls keep their class's.
# (Read in the helper's own process: another process's fonts and cursors cannot be read.)
credit=$(W credit)
[ "$credit" = "weight=700 underline=1 height=-13 face=Arial align=center
cursor credit=hand button=arrow memo=ibeam panel=arrow" ] || fail "the credit line: $credit"

poll 5 memo_is || fail "the memo does not start with the description"
for press in click click space enter; do
  case $press in
    click) click_on Button ;;
    space) xdotool key space ;;
    enter) xdotool key Return ;;
  esac
  cat "$work/report" >>"$work/want"
  poll 5 memo_is || fail "a $press on Search did not append the report once"
done

mkdir -p "$(dirname "$shot")"
xwin=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n1)
"$screenshot" "$shot" ${xwin:+"$xwin"} || fail "no screenshot"

# Typed text stays, and the report goes after it on a line of its own.
click_on Edit
xdotool key ctrl+End
xdotool type --delay 20 "a note"
printf 'a note' >>"$work/want"
poll 5 memo_is || fail "typing did not reach the memo"
# Enter in the memo is a line break, not a press of the button.
xdotool key Return
printf '\r\n' >>"$work/want"
poll 5 memo_is || fail "Enter in the memo did not add a line break alone"
xdotool type --delay 20 "more"
printf 'more' >>"$work/want"
poll 5 memo_is || fail "typing after Enter did not reach the memo"
printf '\r\n' >>"$work/want"  # the search ends the open line before its report
focus_is Edit || fail "the focus is not in the memo"
xdotool key shift+Tab
poll 5 focus_is Button || fail "Shift+Tab from the memo did not reach the button"
# Backwards round the whole chain: the credit line, then from the first control wrapping
# round to the last, the memo, and back to the button; the program lives through it.
for next in Static Edit Button; do
  was=$(W focus)
  xdotool key shift+Tab
  poll 5 focus_is $next || fail "Shift+Tab from $was reached $(W focus), not $next"
  kill -0 "$pid" 2>/dev/null || fail "Shift+Tab from $was ended the program"
done
xdotool key Return
cat "$work/report" >>"$work/want"
poll 5 memo_is || fail "the report did not follow the typed text"
click_on Edit
xdotool key ctrl+z
sleep 0.3
memo_is || fail "Ctrl+Z undid the report or what was typed before it"

# Beyond the edit box's default limit of 30,000 characters and past 64 KiB (the most a
# 16-bit limit allows), every press is shown: enough presses, in one batch, that the
# memo ends more than a report past 65,536 characters.
focus_on Button || fail "Tab did not bring the focus to the button"
presses=$(((65536 - $(wc -c <"$work/want")) / $(wc -c <"$work/report") + 2))
xdotool key --repeat "$presses" --delay 5 space
for press in $(seq "$presses"); do cat "$work/report"; done >>"$work/want"
poll 60 memo_is || fail "after $presses more presses the memo holds $(wc -c <"$work/memo") characters, \
$(grep -c 'Solution primes' "$work/memo") reports; want $(wc -c <"$work/want"), $(grep -c 'Solution primes' "$work/want")"

# The focus comes back where it was when the window is minimised and restored, and
# when another window has been in front and this one is brought back.
away() {
  case $1 in
    minimise) W minimize && W restore ;;
    behind) W front && read -r cx cy < <(W caption) && xdotool mousemove "$cx" "$cy" click 1 ;;
  esac
}
for how in minimise behind; do
  focus_on Button || fail "Tab did not bring the focus to the button"
  away $how || fail "$how: the helper could not do it"
  poll 5 focus_is Button || fail "$how: the focus is on $(W focus), not on the button"
  xdotool key space
  cat "$work/report" >>"$work/want"
  poll 5 memo_is || fail "$how: Space did not press the button"
  xdotool key Tab
  poll 5 focus_is Edit || fail "$how: Tab from the button reached $(W focus), not the memo"
  away $how || fail "$how: the helper could not do it"
  poll 5 focus_is Edit || fail "$how: the focus is on $(W focus), not in the memo"
  xdotool key shift+Tab
  poll 5 focus_is Button || fail "$how: Shift+Tab from the memo reached $(W focus), not the button"
done

# A press on the credit line that moves off before the release opens nothing, as with a
# button; nor does a release on it after a press elsewhere.
read -r x y w h < <(W rect Static)
xdotool mousemove $((x + w / 2)) $((y + h / 2)) mousedown 1
sleep 0.3
xdotool mousemove $((x + w / 2)) $((y - 40))
sleep 0.2
xdotool mouseup 1
xdotool mousedown 1
sleep 0.2
xdotool mousemove $((x + w / 2)) $((y + h / 2))
sleep 0.2
xdotool mouseup 1
sleep 1
[ -s "$work/opened" ] && fail "a press that did not end on the credit line opened: $(cat "$work/opened")"
click_on Static
poll 10 test -s "$work/opened" || fail "the credit line asked no one to open the home page"
sleep 0.5
[ "$(cat "$work/opened" 2>/dev/null)" = "https://tarnwick.example/" ] ||
  fail "open requests: $(tr '\n' ' ' <"$work/opened" 2>/dev/null)"
memo_is || fail "the credit click changed the memo"

[ "$(W resize 900 700)" = "cw=$f_cw ch=$f_ch" ] || fail "a resize changed the client size"

xdotool key alt+F4
exits "$pid" 0 "Alt+F4"

launch
W close
exits "$pid" 0 "WM_CLOSE"

# A handler's exception: a message box names it, and the window goes on.
spawn wine "$bin/wintest.exe" throwing >"$work/throwing" 2>&1
pid=$spawned
W find >/dev/null || fail "no window for the throwing form"
click_on Button
W box >"$work/box" || fail "a handler's exception showed no message box"
[ "$(cat "$work/box")" = "title=Wintest
text=the first click fails" ] || fail "the message box: $(cat "$work/box")"
xdotool key Return
poll 5 no_box || fail "Enter did not close the message box"
poll 5 focus_is Button || fail "after the message box the focus is on $(W focus), not the button"
xdotool key space
sleep 0.5
no_box || fail "the second click showed a message box too"
W close
exits "$pid" 0 "the throwing form"
[ "$(cat "$work/throwing")" = clicks=2 ] || fail "the throwing form: $(cat "$work/throwing"), want clicks=2"

# A window that cannot be made (here its class is not registered): a message box and one line
# on standard error say so, and the program ends with exit code 1.
spawn wine "$bin/wintest.exe" unregistered >"$work/unregistered.out" 2>"$work/unregistered.err"
pid=$spawned
W box >"$work/box" || fail "a window that cannot be made showed no message box"
grep -qx "title=Wintest" "$work/box" && grep -q "^text=cannot create the window Form1: ." "$work/box" ||
  fail "the message box: $(cat "$work/box")"
xdotool key Return
exits "$pid" 1 "the window that cannot be made"
grep -q "^wintest: cannot create the window Form1: .*[^.]$" "$work/unregistered.err" ||
  fail "on standard error: $(head -c 300 "$work/unregistered.err")"

record=$(W version "$(winepath -w "$exe")")
want_record="file=$version product=$version prerelease=1 translation=0409,1252 block040904E4=yes FileVersion=$version ProductVersion=$version"
[ "$record" = "$want_record" ] || fail "version record: $record, want $want_record"
# Its icon: every size Windows asks for at up to 200 % scaling, in 32-bit colour, the
# largest as PNG (as Windows Vista and later read it).
wrestool -x --type=14 --name=MAINICON "$exe" >"$work/icon.ico" 2>/dev/null || fail "no MAINICON icon group"
images=$(python3 - "$work/icon.ico" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
for i in range(struct.unpack_from('<H', d, 4)[0]):
    w, h, _, _, _, bits, _, at = struct.unpack_from('<BBBBHHII', d, 6 + 16 * i)
    print('%dx%d:%d:%s' % (w or 256, h or 256, bits, 'png' if d[at:at + 4] == b'\x89PNG' else 'bmp'), end=' ')
PY
)
want="16x16:32:bmp 24x24:32:bmp 32x32:32:bmp 48x48:32:bmp 64x64:32:bmp 128x128:32:bmp 256x256:32:png "
[ "$images" = "$want" ] || fail "the icon's images: ${images:-none}, want $want"
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
[ "$imports" = "GDI32.DLL KERNEL32.DLL MSVCRT.DLL SHELL32.DLL USER32.DLL " ] || fail "imports: $imports"
finish e2e_windows
