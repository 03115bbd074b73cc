# Shared by the test scripts: failures, polling, a scratch folder and a private X server.
fails=0

# A scratch folder in $work (a new one unless the script named its own), removed
# on exit together with anything started here.
work=${work:-$(mktemp -d)}
mkdir -p "$work"
cleanup() {
  command -v wineserver >/dev/null && [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# poll SECONDS COMMAND...: runs COMMAND until it succeeds or the time is up.
poll() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.05
  done
}

# Starts Xvfb on a free display of the given size and exports DISPLAY.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 display <"$fifo" || { echo "Xvfb did not start"; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$display"
}

stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  return 0
}

# A fresh Wine prefix and home in $work, on the private X server (started here unless
# it runs already: Wine's desktop process, started by wineboot, stays on the display it found).
start_wine() {
  mkdir -p "$work/home"
  export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  [ -n "${xvfb_pid:-}" ] || start_xvfb 1024x768x24
  wineboot -i >"$work/wineboot.log" 2>&1 || { echo "wineboot failed: $(tail -n 5 "$work/wineboot.log")"; exit 1; }
  # Wine draws its own frames (no window manager to wait for) and never opens a crash dialog.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  # The resolution the layout's sizes are checked at, set as Windows keeps it.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
}

# A stand-in browser opener: records each address it is given, one per line.
make_fake_opener() {
  mkdir -p "$1"
  cat >"$1/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >>"$2"
OPENER
  chmod +x "$1/xdg-open"
}

finish() {
  if [ "$fails" -eq 0 ]; then echo "$1: all checks passed"; fi
  exit $((fails > 0))
}

# Starts a window manager that reports frame extents, on $DISPLAY, and waits until it manages.
start_wm() {
  openbox --sm-disable >/dev/null 2>&1 &
  poll 10 bash -c 'xprop -root _NET_WORKAREA 2>/dev/null | grep -q CARDINAL' || {
    echo "the window manager did not start"
    exit 1
  }
}
