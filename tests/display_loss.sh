#!/usr/bin/env bash
# The window when its display goes away under it, as when the X server dies or the user
# logs out: exit code 1 and one line saying why, never a crash, run after run.
# display_loss.sh TARNWICK
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
app=$1
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# gone HOW PID WANT [LINES]: PID, whose display was just taken away, ended with exit code 1
# and said only why, in one line matching WANT (or up to LINES copies of it).
gone() {
  ended "$2"
  local rc=$? lines
  [ $rc -eq 1 ] || fail "$1: exit code $rc, want 1 (over 128: a signal)"
  lines=$(wc -l <"$work/stderr")
  [ "$lines" -ge 1 ] && [ "$lines" -le "${4:-1}" ] && [ "$(sort -u "$work/stderr" | wc -l)" -eq 1 ] &&
    grep -q "$3" "$work/stderr" || fail "$1: the program said: $(head -c 400 "$work/stderr")"
  [ ! -s "$work/stdout" ] || fail "$1: the program wrote to standard output"
}

windows() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null; }
shown() { [ -n "$(windows)" ]; }

# X: the server killed under the shown window, at rest, after a search, with the focus moved.
for how in shown shown searched searched tabbed tabbed; do
  start_xvfb 1024x768x24
  spawn env QT_QPA_PLATFORM=xcb "$app" >"$work/stdout" 2>"$work/stderr"
  pid=$spawned
  if poll 20 shown; then
    case $how in
      searched) xdotool key --window "$(windows | head -n1)" space 2>/dev/null ;;
      tabbed) xdotool key --window "$(windows | head -n1)" Tab Tab 2>/dev/null ;;
    esac
    sleep 0.3
  else
    fail "$how: no window"
  fi
  kill "$xvfb_pid"
  ended "$xvfb_pid"
  gone "X server killed, window $how" "$pid" 'X11 connection broke'
done

# Wayland: the compositor killed under the window. Qt's Wayland client notices it on two
# threads at once, and each may say so before the program has ended.
socket=tarnwick-loss-$$
spawn weston --backend=headless-backend.so --use-pixman --shell=desktop-shell.so --socket="$socket" \
  --width=1024 --height=768 --idle-time=0 >"$work/weston.log" 2>&1
weston_pid=$spawned
poll 10 test -S "$XDG_RUNTIME_DIR/$socket" || { echo "weston did not start: $(tail -n 3 "$work/weston.log")"; exit 1; }
spawn env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$app" >"$work/stdout" 2>"$work/stderr"
pid=$spawned
connected() { grep -qx WaylandEventThr /proc/"$pid"/task/*/comm 2>/dev/null; }
poll 20 connected || fail "the program did not connect to weston"
sleep 1  # the window is shown
kill "$weston_pid"
ended "$weston_pid"
gone "compositor killed" "$pid" 'Wayland connection broke' 2
finish display_loss
