#!/usr/bin/env bash
# Runs the window test in a private X server whose desktop sets the given pixels per
# inch as desktops do (Xft.dpi), under a window manager: window_x.sh DPI WINDOW_TEST
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
start_xvfb 1280x1024x24
echo "Xft.dpi: $1" | xrdb -merge
start_wm
# In the background, so that a signal to this script ends it at once, and with it the test.
spawn env QT_QPA_PLATFORM=xcb "$2"
ended "$spawned" 170
