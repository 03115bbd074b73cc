#!/usr/bin/env bash
# The real program in a real X server, used as a person would: find its one
# window, click Search and the credit line, read the memo through the clipboard,
# take a screenshot, close it.
# e2e_linux.sh TARNWICK TOOLS-DIR SCREENSHOT.png
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
app=$1 tools=$2 shot=$3

start_xvfb 1280x1024x24
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
make_fake_opener "$work/bin" "$work/opened"
cat "$here/data/description.txt" >"$work/want"
window_at 96

# Arguments are ignored: were this one obeyed, no window would appear on the X server.
spawn env PATH="$work/bin:$PATH" "$app" -platform offscreen --unknown
pid=$spawned

windows() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null; }
shown() { [ -n "$(windows)" ]; }
poll 20 shown || { fail "no window titled Tarnwick"; finish e2e_linux; }
[ "$(windows | wc -l)" -eq 1 ] || fail "$(windows | wc -l) windows, want 1"
win=$(windows | head -n1)

eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH"x"$HEIGHT" = "$client" ] || fail "size ${WIDTH}x$HEIGHT, want $client (the layout at 96 pixels per inch)"
[ $((X - (1280 - WIDTH) / 2)) -le 1 ] && [ $(((1280 - WIDTH) / 2 - X)) -le 1 ] || fail "x $X is not centred"
[ $((Y - (1024 - HEIGHT) / 2)) -le 1 ] && [ $(((1024 - HEIGHT) / 2 - Y)) -le 1 ] || fail "y $Y is not centred"

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
# The memo's text as a user copies it: click into it, select all, copy.
memo_is() {
  click "$memo_cx" "$memo_cy"
  xdotool key --window "$win" ctrl+a ctrl+c
  xclip -o -selection clipboard >"$work/memo" 2>/dev/null && cmp -s "$work/memo" "$1"
}
search() { click "$button_cx" "$button_cy"; }

poll 5 memo_is "$work/want" || fail "the memo does not start with the description"
for press in first second; do
  search
  cat "$here/data/report.txt" >>"$work/want"
  if [ $press = first ]; then
    click "$memo_cx" "$memo_cy"  # clears the selection copying left; Tab gives the button the focus back
    xdotool key --window "$win" Tab
    mkdir -p "$(dirname "$shot")"
    sleep 0.2
    "$tools/screenshot" "$shot" "$win" || fail "no screenshot"
  fi
  poll 5 memo_is "$work/want" || fail "the $press search did not append the report once"
done

# A press on the credit line released off it opens nothing, as a click works.
xdotool mousemove --window "$win" "$credit_cx" "$credit_cy" mousedown 1 \
  mousemove --window "$win" "$credit_cx" "$memo_cy" mouseup 1
# 100 clicks on the credit line: 100 open requests, the memo as it was, no child left behind.
for _ in $(seq 100); do click "$credit_cx" "$credit_cy"; done
opened() { [ "$(wc -l <"$work/opened" 2>/dev/null)" -ge 100 ]; }
poll 20 opened || fail "$(wc -l <"$work/opened" 2>/dev/null) open requests after 100 clicks"
sleep 0.3
[ "$(sort -u "$work/opened")" = "https://tarnwick.example/" ] || fail "opened: $(sort -u "$work/opened" | head -3)"
[ "$(wc -l <"$work/opened")" -eq 100 ] || fail "$(wc -l <"$work/opened") open requests, want 100"
memo_is "$work/want" || fail "the credit clicks changed the memo"
no_children() { [ -z "$(ps -o pid= --ppid "$pid")" ]; }
poll 5 no_children || fail "child processes left: $(ps -o pid=,stat=,comm= --ppid "$pid" | tr '\n' ' ')"

"$tools/xclose" "$win"
exits "$pid" 0 "the window closed"

# Desktops at 120 and 144 pixels per inch (Xft.dpi): the layout's size to the pixel, the
# screenshot after a press, and a credit click with no browser to open that stays silent.
mkdir -p "$work/nobrowser"
for dpi in 120 144; do
  echo "Xft.dpi: $dpi" | xrdb -merge
  spawn env PATH="$work/nobrowser" "$app" 2>"$work/stderr"
  pid=$spawned
  poll 20 shown || { fail "no window at $dpi pixels per inch"; ended "$pid" 0; continue; }
  win=$(windows | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  window_at $dpi
  [ "$WIDTH"x"$HEIGHT" = "$client" ] || fail "size ${WIDTH}x$HEIGHT at $dpi pixels per inch, want $client"
  xdotool key --window "$win" space
  sleep 0.3
  "$tools/screenshot" "$(dirname "$shot")/linux-${dpi}dpi.png" "$win" || fail "no screenshot at $dpi"
  click "$credit_cx" "$credit_cy"
  sleep 0.3
  "$tools/xclose" "$win"
  ended "$pid" || fail "exit code $? at $dpi pixels per inch"
  [ ! -s "$work/stderr" ] || fail "at $dpi pixels per inch the program said: $(head -c 300 "$work/stderr")"
done

# The user's own scale factors on a 96 PPI desktop: the global one times the screen's (1.25 x
# 1.2 makes 144 PPI), and a browser started from the window gets them as they were given.
echo "Xft.dpi: 96" | xrdb -merge
mkdir -p "$work/envopener"
cat >"$work/envopener/xdg-open" <<OPENER
#!/bin/sh
env | grep '^QT_.*SCAL' | sort >"$work/opener-env"
OPENER
chmod +x "$work/envopener/xdg-open"
scales="QT_ENABLE_HIGHDPI_SCALING=1 QT_SCALE_FACTOR=1.25 QT_SCREEN_SCALE_FACTORS=1.2"
spawn env PATH="$work/envopener:$PATH" $scales "$app"
pid=$spawned
if poll 20 shown; then
  win=$(windows | head -n1)
  window_at 144
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH"x"$HEIGHT" = "$client" ] || fail "size ${WIDTH}x$HEIGHT with $scales, want $client (144 pixels per inch)"
  click "$credit_cx" "$credit_cy"
  poll 5 test -s "$work/opener-env" || fail "the credit line opened nothing with $scales"
  [ "$(tr '\n' ' ' <"$work/opener-env")" = "$scales " ] ||
    fail "the browser was started with $(tr '\n' ' ' <"$work/opener-env"), want $scales"
  "$tools/xclose" "$win"
  exits "$pid" 0 "the window with $scales"
else
  fail "no window with $scales"
  ended "$pid"
fi

# Under a window manager that reports its frame's extents, the frame is what is centred.
window_at 96
start_wm
spawn "$app"
pid=$spawned
centred() {  # centred SCREEN-SIZE FRAME-START FRAME-SIZE
  local off=$(($2 * 2 + $3 - $1))
  [ "$off" -ge -2 ] && [ "$off" -le 2 ]
}
# Reads the window's frame, once the window manager has framed it, into $frame_x, $frame_y,
# $frame_w and $frame_h (its client area being $client_w x $client_h), and $frame.
read_frame() {
  win=$(windows | head -n1)
  [ -n "$win" ] || return 1
  local left right top bottom X Y
  read -r left right top bottom < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= //; s/,//gp')
  [ -n "$bottom" ] || return 1
  eval "$(xwininfo -id "$win" | sed -n 's/^ *Absolute upper-left \([XY]\): *\(-\?[0-9]*\)/\1=\2/p')"
  frame_x=$((X - left)) frame_y=$((Y - top))
  frame_w=$((client_w + left + right)) frame_h=$((client_h + top + bottom))
  frame="$frame_x,$frame_y ${frame_w}x$frame_h"
}
frame_centred() { read_frame && centred 1280 "$frame_x" "$frame_w" && centred 1024 "$frame_y" "$frame_h"; }
frame="none"
poll 10 frame_centred || fail "the frame, at $frame, is not centred"
"$tools/xclose" "$win"
ended "$pid"

# A window larger than a small screen (1366x768 at 240 pixels per inch): its frame's top left
# on the work area, so that the title bar and its buttons can be reached.
start_xvfb 1366x768x24
echo "Xft.dpi: 240" | xrdb -merge
start_wm
spawn "$app"
pid=$spawned
frame_on_screen() {
  local work_x work_y
  read_frame || return 1
  read -r work_x work_y _ < <(xprop -root _NET_WORKAREA | sed -n 's/.*= //; s/,//gp')
  [ "$frame_x" -ge "$work_x" ] && [ "$frame_y" -ge "$work_y" ]
}
frame_x=none frame_y=none
poll 10 frame_on_screen || fail "on a screen too small for it, the frame's top left is at $frame_x,$frame_y"
"$tools/xclose" "$win"
ended "$pid"

# Where the window cannot open, exit code 1 and a line a reason: no display, and with one, a
# platform Qt does not have, named with the ones it has, a control character in the name
# shown escaped. A case: DISPLAY|QT_QPA_PLATFORM|the lines, each as a letter: N no display,
# U the unknown platform, E the one that would clear the terminal, A the platforms there are.
clear=$'bo\e[2Jgus'
declare -A line=([N]="tarnwick: no display to show the window on"
  [U]='tarnwick: Could not find the Qt platform plugin "bogus" in ""'
  [E]='tarnwick: Could not find the Qt platform plugin "bo\\e\[2jgus" in ""'
  [A]="tarnwick: Available platform plugins are: .*\bxcb\b.*")
cases=0
while IFS='|' read -r display platform want; do
  timeout 20 env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM="$platform" "$app" \
    >"$work/stdout" 2>"$work/stderr" </dev/null
  rc=$?
  case="with DISPLAY='$display' QT_QPA_PLATFORM=$(printf %q "$platform")"
  [ $rc -eq 1 ] || fail "exit code $rc $case, want 1"
  n=0
  for letter in $want; do
    n=$((n + 1))
    sed -n "${n}p" "$work/stderr" | grep -qx -- "${line[$letter]}" ||
      fail "$case, line $n is not '${line[$letter]}'"
  done
  [ "$(wc -l <"$work/stderr")" -eq $n ] || fail "$case the program said: $(head -c 500 "$work/stderr")"
  [ ! -s "$work/stdout" ] || fail "$case the program wrote to standard output"
  cases=$((cases + 1))
done <<EOF
||N
:9999||N
:9999|xcb|N
$DISPLAY|bogus|U A
:9999|bogus;xcb|U N A
$DISPLAY|$clear|E A
EOF
[ $cases -eq 6 ] || fail "$cases of the 6 cases without a window ran"
finish e2e_linux
