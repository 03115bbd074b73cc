#!/usr/bin/env bash
# tarnwick.exe under Wine as the screen's resolution changes and window managers resize it
# (manifest_test.sh checks its manifest): a WM_DPICHANGED delivered to the running window
# (Wine never sends it) against a fresh start at that resolution; maximises and a drag of
# the frame, unmanaged and under a window manager (Managed=Y, Wine's default).
# dpi_windows.sh WINDOWS-BIN-DIR SCREENSHOT-TOOL SCREENSHOT-DIR SCRATCH-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$1 screenshot=$2 shots=$3
work=$4
rm -rf "$work"  # a fresh prefix and home inside the build tree, never ~/.wine
. "$here/lib.sh"
exe="$bin/tarnwick.exe"
[ -f "$exe" ] && [ -f "$bin/dpi_probe.exe" ] || { echo "build the Windows program first (make windows)"; exit 1; }
mkdir -p "$shots"

start_xvfb 1280x1024x24
start_wine
P() { wine "$bin/dpi_probe.exe" "$@"; }
launch() {
  spawn wine "$exe"
  pid=$spawned
  P layout >"$work/layout" || fail "no window titled Tarnwick (the helper's exit code $?)"
}
quit() {
  wine "$bin/wintest.exe" close || fail "no window to close"
  exits "$pid" 0 "closing the window"
}
# field NAME FILE: a value of the first line of a layout.
field() { head -n1 "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
controls() { tail -n +2 "$1"; }

# 96 -> 144 while running: WM_GETDPISCALEDSIZE first, as Windows asks it, then WM_DPICHANGED.
launch
read -r answered scaled_w scaled_h < <(P scaledsize 144)
[ "$answered" = 1 ] || fail "WM_GETDPISCALEDSIZE was not answered"
P change 144 -150 -100 || fail "the helper could not deliver WM_DPICHANGED"
P layout >"$work/changed"
[ "$(field x "$work/changed"),$(field y "$work/changed")" = \
  "$(($(field x "$work/layout") - 150)),$(($(field y "$work/layout") - 100))" ] ||
  fail "the window is at $(head -n1 "$work/changed"), not at the suggested place"
P pixels "$(winepath -w "$work/changed.ppm")" || fail "no grab after the change"
"$screenshot" "$shots/windows-dpi-change-144.png"
# The size stays fixed at the new resolution.
wine "$bin/wintest.exe" resize 900 700 >/dev/null
P maximize
P layout >"$work/pushed"
[ "$(field cw "$work/pushed")x$(field ch "$work/pushed")" = 875x450 ] ||
  fail "after the change a resize and a maximise gave $(head -n1 "$work/pushed")"
quit
P fonts 144 >"$work/fonts-changed" || fail "no fonts after WM_DPICHANGED in the helper"

# After two presses the memo shows the newest report; a change keeps the line at its top.
launch
for press in 1 2; do xdotool key space; done
two_reports() { [ "$(wine "$bin/wintest.exe" text Edit | grep -c 'Solution primes')" -eq 2 ]; }
poll 5 two_reports || fail "two presses of Space did not append two reports"
top=$(wine "$bin/wintest.exe" top)
[ "${top:-0}" -gt 0 ] || fail "after two presses the memo's view starts at character ${top:-none}"
P change 144 0 0 || fail "the helper could not deliver WM_DPICHANGED"
[ "$(wine "$bin/wintest.exe" top)" = "$top" ] ||
  fail "after the change the memo's top line starts at $(wine "$bin/wintest.exe" top), not at $top"
quit

# A fresh start at 144.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
launch
cp "$work/layout" "$work/fresh"
[ "$(field cw "$work/fresh")x$(field ch "$work/fresh")" = 875x450 ] ||
  fail "a fresh start at 144: $(head -n1 "$work/fresh"), want a client of 875x450"
[ "$(field cw "$work/changed")x$(field ch "$work/changed")" = 875x450 ] ||
  fail "after the change: $(head -n1 "$work/changed"), want a client of 875x450"
[ "$(controls "$work/changed")" = "$(controls "$work/fresh")" ] ||
  fail "the controls after the change: $(controls "$work/changed" | tr '\n' ';'), at a fresh start: $(controls "$work/fresh" | tr '\n' ';')"
[ "$scaled_w"x"$scaled_h" = "$(field w "$work/fresh")x$(field h "$work/fresh")" ] ||
  fail "WM_GETDPISCALEDSIZE answered ${scaled_w}x$scaled_h, a fresh start is $(field w "$work/fresh")x$(field h "$work/fresh")"
P pixels "$(winepath -w "$work/fresh.ppm")" || fail "no grab of the fresh start"
cmp -s "$work/changed.ppm" "$work/fresh.ppm" || fail "the client area after the change is not drawn as at a fresh start"
"$screenshot" "$shots/windows-fresh-144.png"
quit
P fonts >"$work/fonts-fresh" 2>"$work/fonts-fresh.err" ||
  fail "no fonts at a fresh start in the helper (exit $?): $(tr '\n' ';' <"$work/fonts-fresh.err")"
cmp -s "$work/fonts-changed" "$work/fonts-fresh" ||
  fail "fonts after the change: $(tr '\n' ';' <"$work/fonts-changed") at a fresh start: $(tr '\n' ';' <"$work/fonts-fresh")"
grep -q "credit height=-20 weight=700 underline=1 face=Arial" "$work/fonts-fresh" ||
  fail "the credit line's font at 144: $(grep credit "$work/fonts-fresh")"

# A start at 240, where the window is wider than the screen: its top left on the work area
# (the whole screen here), so that the title bar can be reached.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 240 /f >/dev/null 2>&1
launch
[ "$(field x "$work/layout")" -ge 0 ] && [ "$(field y "$work/layout")" -ge 0 ] ||
  fail "at 240 on a screen too small for it the window is at $(head -n1 "$work/layout")"
quit

# Maximised and resized, unmanaged (Wine's own frame) and under a window manager: the
# window on the screen keeps the layout's size, drawn as before.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
xwindow() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n1; }
xsize() { xwininfo -id "$1" | sed -n 's/^ *\(Width\|Height\): *\([0-9]*\)/\2/p' | paste -sd x; }
shown_at() { [ "$(xsize "$1")" = "$2" ]; }
# same HOW XWIN XSIZE: the window and the screen after HOW are as they were.
same() {
  P layout >"$work/after"
  [ "$(field cw "$work/after")x$(field ch "$work/after")" = 553x284 ] ||
    fail "$mode, $1: the window is $(head -n1 "$work/after")"
  # a window manager may show the maximise for a moment before it takes it back
  poll 5 shown_at "$2" "$3" || fail "$mode, $1: the screen shows it at $(xsize "$2"), not $3"
  # A window manager may leave the focus elsewhere after a press on its frame, and an inactive
  # window draws its button without the focus: activated again, it must look as before.
  drawn() {
    if [ "$mode" = managed ] && [ "$(xdotool getactivewindow 2>/dev/null)" != "$2" ]; then
      xdotool windowactivate "$2" 2>/dev/null
      return 1
    fi
    P pixels "$(winepath -w "$work/after.ppm")" && cmp -s "$work/before.ppm" "$work/after.ppm"
  }
  poll 5 drawn "$@" || fail "$mode, $1: the window is not drawn as before"
}
for mode in unmanaged managed; do
  if [ $mode = managed ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1
    start_wm
  fi
  launch
  poll 10 bash -c '[ -n "$(xdotool search --onlyvisible --name "^Tarnwick$" 2>/dev/null)" ]'
  sleep 0.5
  xwin=$(xwindow)
  xs=$(xsize "$xwin")
  P pixels "$(winepath -w "$work/before.ppm")"
  P maximize
  same "the caption's maximise" "$xwin" "$xs"
  if [ $mode = managed ]; then
    read -r left right top bottom < <(xprop -id "$xwin" _NET_FRAME_EXTENTS | sed -n 's/.*= //; s/,//gp')
    eval "$(xwininfo -id "$xwin" | sed -n 's/^ *Absolute upper-left \([XY]\): *\(-\?[0-9]*\)/\1=\2/p')"
    # the window manager's title bar, double-clicked: its maximise
    xdotool mousemove $((X + 553 / 2)) $((Y - top / 2)) click --repeat 2 --delay 60 1
    sleep 1
    same "the title bar's double click" "$xwin" "$xs"
    # its bottom right corner dragged
    xdotool mousemove $((X + 553 - 3)) $((Y + 284 + bottom - 2)) mousedown 1 sleep 0.2 \
      mousemove $((X + 700)) $((Y + 400)) sleep 0.2 mousemove $((X + 753)) $((Y + 434)) sleep 0.3 mouseup 1
    sleep 1
    same "a drag of the frame" "$xwin" "$xs"
    "$screenshot" "$shots/windows-managed-after-resize.png"
  fi
  quit
done
finish dpi_windows
