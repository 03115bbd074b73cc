#!/usr/bin/env bash
# Runs the window test natively on Wayland, in a headless weston of the given output scale:
# wayland_test.sh SCALE WINDOW_TEST [TEST-FUNCTION...]. Qt 6.4 cannot activate a window
# there, so the checks of keys and the focus do not run. Weston draws its output (pixman)
# and lets the test take screenshots of it (--debug, for weston-screenshooter).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
scale=$1
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=tarnwick-$$
spawn weston --backend=headless-backend.so --use-pixman --debug --shell=desktop-shell.so --socket="$socket" \
  --width=1280 --height=800 --scale="$scale" --idle-time=0 >"$work/weston.log" 2>&1
poll 10 test -S "$XDG_RUNTIME_DIR/$socket" || { echo "weston did not start: $(tail -n 3 "$work/weston.log")"; exit 1; }
test=$2
shift 2
[ $# -gt 0 ] || set -- componentsAreWhereTheLayoutPutsThem theMemoFrameIsDrawnOnAllFourSides \
  settingsAreTheLayouts theCreditLineAndTheMemosLinesAreVisible startsWithTheDescription \
  keepsItsSize longLinesWrapBetweenWordsAndLongWordsAnywhere
# In the sanitized build: Qt's Wayland client keeps allocations of libwayland-client to the
# end, some made from a library unloaded by then (an unknown module to LeakSanitizer),
# which no suppression can name; leaks are checked in the X11 runs.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
spawn env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$test" "$@"
ended "$spawned" 170
