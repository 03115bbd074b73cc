# Shared by the test scripts: failures, bounded polls, a work folder, and every process a
# test starts, on one stack that is ended by PID, the latest first, however the script ends
# (its last line, a failure, Ctrl-C, a kill).
#
#   fail MESSAGE         counts a failure; the script goes on
#   finish NAME          ends the script: exit 0 when nothing failed, else 1
#   poll SECONDS CMD...  runs CMD until it succeeds; false once SECONDS have passed
#   spawn CMD...         starts CMD in the background on the stack; its PID is in $spawned
#   own PID              puts a process started another way on the stack
#   ended PID [SECONDS]  waits up to SECONDS (10) for PID to end; its exit code (a spawned
#                        one's), or 124 when it ran on and was killed; it leaves the stack
#   exits PID CODE WHAT  as ended, and a failure naming WHAT unless PID ended by itself
#                        with exit code CODE
#   table                reads a table of cases, a line each, from standard input (a here-
#                        document) into the array rows, for a `for row in "${rows[@]}"` loop:
#                        the cases' commands then cannot swallow the table (mpirun and ssh
#                        read their standard input)
#   ran                  counts a case of the table as taken (first in the loop's body)
#   all_ran WHAT         a failure naming WHAT unless every case of the table was taken
#   start_xvfb WxHxD     a private X server; exports DISPLAY
#   start_wm             a window manager reporting frame extents, once it manages
#   start_buses          a session bus and the accessibility bus on it
#   start_wine           a fresh prefix and home in $work with a Wine server of its own
#   make_fake_opener DIR LOG  an xdg-open in DIR that records each address in LOG
#   window_at PPI        the main window's sizes there, from tests/data/window-sizes.txt
#
# The work folder is $work (a new one unless the script named its own before sourcing
# this); it is removed when the script passes and kept, its place printed, when it fails.
set -u
lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fails=0
work=${work:-$(mktemp -d)}
mkdir -p "$work"
stack=()
stack_file="$work/.stack"
: >"$stack_file"

# detach CMD...: starts CMD in a session of its own outside this script's process tree, and
# sets $spawned to its PID (it is no child of the script: wait for it with ended, not wait).
detach() {
  (setsid "$@" &
    echo $! >"$work/.detached")
  spawned=$(cat "$work/.detached")
}

# A test runner's time limit (CTest's) kills the script and the processes under it at once,
# where no trap runs; Wine's programs, outside that tree, would stay. A watcher outside it
# ends what the stack file still lists, and the prefix's Wine programs through its server,
# once the script is gone without having ended them itself.
detach bash -c '
  while kill -0 "$1" 2>/dev/null; do sleep 1; done
  [ -s "$2" ] || exit 0
  prefix=$(cat "$2.wine" 2>/dev/null)
  [ -n "$prefix" ] && WINEPREFIX=$prefix timeout 10 wineserver -k 2>/dev/null
  tac "$2" | xargs -r kill -TERM 2>/dev/null
  sleep 5
  xargs -r kill -KILL <"$2" 2>/dev/null
' watcher $$ "$stack_file" </dev/null >/dev/null 2>&1
watcher_pid=$spawned

fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

table() {
  mapfile -t rows
  table_rows=${#rows[@]} table_ran=0
}
ran() { table_ran=$((table_ran + 1)); }
all_ran() {
  [ "$table_ran" -eq "$table_rows" ] || fail "$1: $table_ran of the $table_rows cases were taken"
}

finish() {
  if [ "$fails" -eq 0 ]; then echo "$1: all checks passed"; fi
  exit $((fails > 0))
}

poll() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.05
  done
}

# The stack is also kept in a file, for the watcher above.
own() {
  stack+=("$1")
  save_stack
}

# Rewrites the stack file by a rename, so that a kill in the middle leaves the watcher the
# old list or the new one, never an empty or half-written file.
save_stack() {
  printf '%s\n' "${stack[@]}" >"$stack_file.new" && mv -f "$stack_file.new" "$stack_file"
}

spawn() {
  "$@" &
  spawned=$!
  own "$spawned"
}

# Drops PID from the stack.
disown_pid() {
  local i
  for i in "${!stack[@]}"; do [ "${stack[i]}" = "$1" ] && unset 'stack[i]'; done
  stack=("${stack[@]}")
  save_stack
}

ended() {
  local pid=$1 until=$((SECONDS + ${2:-10})) rc
  while kill -0 "$pid" 2>/dev/null; do
    if [ $SECONDS -ge $until ]; then
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      disown_pid "$pid"
      return 124
    fi
    sleep 0.02
  done
  wait "$pid" 2>/dev/null
  rc=$?
  disown_pid "$pid"
  return $rc
}

exits() {
  ended "$1"
  local rc=$?
  case $rc in
    "$2") ;;
    124) fail "$3: runs on" ;;
    *) fail "$3: exit code $rc, want $2" ;;
  esac
}

# Ends everything on the stack, the latest first: TERM, and KILL for what is left after
# five seconds. The Wine server's turn ends every Wine process of the prefix, and the
# server then running, first.
stop_all() {
  local i pid
  for ((i = ${#stack[@]} - 1; i >= 0; i--)); do
    pid=${stack[i]}
    [ "$pid" = "${wineserver_pid:-}" ] && timeout 10 wineserver -k 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${stack[@]}"; do
    poll 5 bash -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  stack=()
  : >"$stack_file"
}

on_exit() {
  local rc=$?
  trap - EXIT INT TERM HUP
  stop_all
  kill -- -"$watcher_pid" 2>/dev/null  # its group: the watcher and its sleep
  if [ "$rc" -eq 0 ] && [ "$fails" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "the work folder is kept: $work"
  fi
  exit "$rc"
}
trap on_exit EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# spawn_reporting VAR SECONDS CMD...: spawns CMD, which writes one line to its descriptor 3
# once it is ready, and reads that line into VAR; fails the script when none comes in time.
spawn_reporting() {
  local var=$1 seconds=$2 fifo="$work/ready.$$" line
  shift 2
  mkfifo "$fifo"
  "$@" 3>"$fifo" &  # opened in the new process: an open of a FIFO waits for its reader
  spawned=$!
  own "$spawned"
  read -r -t "$seconds" line <"$fifo" || { echo "$1 did not start"; exit 1; }
  rm -f "$fifo"
  printf -v "$var" '%s' "$line"
}

start_xvfb() {
  local display
  spawn_reporting display 10 Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >/dev/null 2>&1
  xvfb_pid=$spawned
  export DISPLAY=":$display"
}

start_wm() {
  spawn openbox --sm-disable >/dev/null 2>&1
  poll 10 bash -c 'xprop -root _NET_WORKAREA 2>/dev/null | grep -q CARDINAL' || {
    echo "the window manager did not start"
    exit 1
  }
}

start_buses() {
  local address
  spawn_reporting address 10 dbus-daemon --session --nofork --nopidfile --print-address=3
  export DBUS_SESSION_BUS_ADDRESS=$address
  spawn /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1
}

# The socket this prefix's Wine server listens on. Debian's Wine keeps it in
# /run/user/UID/wine when that exists, else in the folder under $TMPDIR (/tmp) that the
# prefix's file "wineserver" names, which the first server or program to start creates;
# inside, a folder named after the prefix's device and inode, in hex.
wineserver_socket() {
  local dev ino root
  read -r dev ino < <(stat -c '%D %i' "$WINEPREFIX")
  if [ -d "/run/user/$(id -u)" ]; then
    root="/run/user/$(id -u)/wine"
  else
    [ -s "$WINEPREFIX/wineserver" ] || return 1
    root="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")"
  fi
  printf '%s/server-%s-%x/socket\n' "$root" "$dev" "$ino"
}
wineserver_listens() { local socket; socket=$(wineserver_socket) && [ -S "$socket" ]; }

# Starts the prefix's Wine server outside the script's tree (see start_wine) and waits until
# it listens. A program started before that would start a second server, and the two race
# for the prefix: one may read the other's half-written "wineserver" file and fail, or each
# take a folder of its own, so that the programs no longer all meet in one server.
start_wineserver() {
  detach wineserver --foreground
  own "$spawned"
  wineserver_pid=$spawned
  echo "$WINEPREFIX" >"$stack_file.wine"
  poll 20 wineserver_listens || { echo "the Wine server did not start"; exit 1; }
}

# On the private X server (started here unless it runs already: Wine's desktop process,
# started by wineboot, stays on the display it found).
start_wine() {
  mkdir -p "$work/home"
  export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  [ -n "${xvfb_pid:-}" ] || start_xvfb 1024x768x24
  # Wine starts a server of its own when it finds none; it ends a few seconds after its last
  # program, and the next program starts a new one, which the end of the script ends too.
  # Outside the script's tree, as Wine starts it: killed with the script, it could no longer
  # end the prefix's programs, which outlive it.
  mkdir -p "$WINEPREFIX"
  start_wineserver
  wineboot -i >"$work/wineboot.log" 2>&1 ||
    { echo "wineboot failed (exit code $?): $(tail -n 5 "$work/wineboot.log")"; exit 1; }
  # Wine draws its own frames (no window manager to wait for) and never opens a crash dialog.
  wine_setting 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
  wine_setting 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0
  # The resolution the layout's sizes are checked at, set as Windows keeps it.
  wine_setting 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 96
}

# wine_setting KEY NAME TYPE DATA: a registry value the runs depend on; one not set ends the script.
wine_setting() {
  wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >"$work/reg.log" 2>&1 ||
    { echo "cannot set $1\\$2 (exit code $?): $(tail -n 3 "$work/reg.log")"; exit 1; }
}

make_fake_opener() {
  mkdir -p "$1"
  cat >"$1/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >>"$2"
OPENER
  chmod +x "$1/xdg-open"
}

# Sets $client (WxH), $client_w and $client_h, and the centre of the credit line, the button
# and the memo in the window's client area: $credit_cx $credit_cy, $button_cx ..., $memo_cy.
window_at() {
  local row client_row credit panel button memo px py x y w h
  row=$(awk -v p="$1" '$1 == p' "$lib_dir/data/window-sizes.txt")
  [ -n "$row" ] || { echo "window-sizes.txt has no row for $1 pixels per inch"; exit 1; }
  read -r _ client_row credit panel button memo _ <<<"$row"
  client=$client_row client_w=${client_row%x*} client_h=${client_row#*x}
  IFS=, read -r x y w h <<<"$credit"
  credit_cx=$((x + w / 2)) credit_cy=$((y + h / 2))
  IFS=, read -r px py _ _ <<<"$panel"
  IFS=, read -r x y w h <<<"$button"
  button_cx=$((px + x + w / 2)) button_cy=$((py + y + h / 2))
  IFS=, read -r x y w h <<<"$memo"
  memo_cx=$((px + x + w / 2)) memo_cy=$((py + y + h / 2))
}
