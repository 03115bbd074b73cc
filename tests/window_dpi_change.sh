#!/usr/bin/env bash
# Runs the window test in a private X server with a window manager, each test on a window
# started at START pixels per inch whose desktop then changes to FINAL as desktops announce
# it (XSETTINGS Xft/DPI, by xsettingsd reloading its settings on SIGHUP):
# window_dpi_change.sh START FINAL WINDOW_TEST
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
start_xvfb 1280x1024x24
start_wm
# Xft/DPI is in 1024ths of a pixel per inch.
echo "Xft/DPI $(($2 * 1024))" >"$work/xsettingsd.conf"
spawn xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1
xsettingsd_pid=$spawned
cat >"$work/set-dpi" <<SET
#!/bin/sh
echo "Xft/DPI \$((\$1 * 1024))" >"$work/xsettingsd.conf" && kill -HUP $xsettingsd_pid
SET
chmod +x "$work/set-dpi"
# Until it owns the settings selection, a client would see no settings at all.
poll 10 bash -c "xprop -root _XSETTINGS_S0 >/dev/null 2>&1 || grep -q 'Created window' '$work/xsettingsd.log'"
sleep 0.3
# In the background, so that a signal to this script ends it at once, and with it the test.
spawn env QT_QPA_PLATFORM=xcb TARNWICK_START_DPI="$1" TARNWICK_SET_DPI="$work/set-dpi" "$3"
ended "$spawned" 170
