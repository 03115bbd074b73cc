#!/usr/bin/env bash
# The keyboard and the focus as a user meets them, one table of cases run on either program:
# keys held down with the X server's auto-repeat on (as a person holds them), taps, and a
# click on the credit line, each case counted in the browser's open requests it makes; the
# reports the presses append, counted once at the end.
# keys_test.sh linux TARNWICK
# keys_test.sh windows WINDOWS-BIN-DIR SCRATCH-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
backend=$1
case $backend in
  linux) app=$2 ;;
  windows) bin=$2 work=$3 && rm -rf "$work" ;;  # a fresh prefix, never ~/.wine
  *) echo "keys_test.sh: linux or windows, not $backend"; exit 2 ;;
esac
. "$here/lib.sh"

# Each case: what the user does, then the open requests it makes. The focus starts on Search.
#   tab, backtab         Tab, Shift+Tab
#   tap:KEY              a press and its release
#   hold:KEY:SECONDS     the key held down that long
#   click:credit         a mouse click on the credit line
cases=(
  "backtab hold:Return:2|1"  # the credit line: one request however long the key is held
  "hold:space:2|1"
  "tap:Return tap:space|2"   # one per press still
  "tab click:credit tap:space|1"  # the click leaves the focus on Search: Space searches
  "hold:Return:2|0"          # Search, held: a report per repeat, as a default button does
)
min_reports=3  # the Space after the click, and at least two from the held Enter

if [ "$backend" = linux ]; then
  start_xvfb 1280x1024x24
  export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  make_fake_opener "$work/bin" "$work/opened"
  window_at 96
  spawn env PATH="$work/bin:$PATH" "$app"
  pid=$spawned
  windows() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null; }
  shown() { [ -n "$(windows)" ]; }
  poll 20 shown || { fail "no window titled Tarnwick"; finish keys_linux; }
  win=$(windows | head -n1)
  xdotool windowfocus --sync "$win"  # as a window manager gives a new window the focus
  click_credit() { xdotool mousemove --window "$win" "$credit_cx" "$credit_cy" click 1; }
  # The memo's text as a user copies it: click into it, select all, copy.
  memo() {
    xdotool mousemove --window "$win" "$memo_cx" "$memo_cy" click 1 key --window "$win" ctrl+a ctrl+c
    sleep 0.3
    xclip -o -selection clipboard
  }
  close() { kill -TERM "$pid" 2>/dev/null; ended "$pid"; }
else
  [ -f "$bin/tarnwick.exe" ] && [ -f "$bin/wintest.exe" ] || { echo "build the Windows program first (make windows)"; exit 1; }
  start_wine
  make_fake_opener "$work/bin" "$work/opened"
  export PATH="$work/bin:$PATH"
  W() { wine "$bin/wintest.exe" "$@"; }
  spawn wine "$bin/tarnwick.exe"
  pid=$spawned
  W find >/dev/null || { fail "no window titled Tarnwick"; finish keys_windows; }
  focus_is() { [ "$(W focus)" = "$1" ]; }
  poll 10 focus_is Button || fail "the focus starts on $(W focus), not on Search"
  click_credit() {
    local x y w h
    read -r x y w h < <(W rect Static)
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  }
  memo() { W text Edit; }
  close() { W close; exits "$pid" 0 "closing the window"; }
fi

opens() { cat "$work/opened" 2>/dev/null | wc -l; }
opens_are() { [ "$(opens)" -eq "$1" ]; }
for case in "${cases[@]}"; do
  steps=${case%|*} want=${case#*|}
  before=$(opens)
  for step in $steps; do
    IFS=: read -r what key seconds <<<"$step"
    case $what in
      tab) xdotool key Tab ;;
      backtab) xdotool key shift+Tab ;;
      tap) xdotool key "$key" ;;
      hold) xdotool keydown "$key" sleep "$seconds" keyup "$key" ;;
      click) click_credit ;;
    esac
    sleep 0.3  # the program has taken the step before the next
  done
  poll 5 opens_are $((before + want))
  sleep 0.5  # and makes no more
  [ "$(opens)" -eq $((before + want)) ] ||
    fail "$steps: $(($(opens) - before)) open requests, want $want"
done

reports=$(memo | grep -c 'Solution primes')
[ "$reports" -ge "$min_reports" ] || fail "$reports reports, want $min_reports or more"
[ "$(sort -u "$work/opened")" = "https://tarnwick.example/" ] || fail "opened: $(sort -u "$work/opened" | head -3)"
close
finish "keys_$backend"
