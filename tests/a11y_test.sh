#!/usr/bin/env bash
# The real program as a screen-reader user meets it: its own session bus and AT-SPI bus,
# the window under Xvfb with Qt's accessibility on, checked from outside through pyatspi
# (tests/a11y_check.py), and what the Orca screen reader, speech off, would have said.
# a11y_test.sh TARNWICK
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
app=$1

start_xvfb 1280x1024x24
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work/run"
# Orca keeps its settings in the scratch folder and writes no one's desktop settings.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory
mkdir -p -m 700 "$XDG_RUNTIME_DIR" && mkdir -p "$HOME" "$work/orca"
make_fake_opener "$work/bin" "$work/opened"

start_buses

# Orca does not start while any other Orca of this user runs (another test run, say); it asks
# pgrep, so this run's Orca gets one that sees none. Its debug log goes through a terminal so
# that it is written line by line as Orca goes.
mkdir -p "$work/orca-bin" && printf '#!/bin/sh\nexit 1\n' >"$work/orca-bin/pgrep"
chmod +x "$work/orca-bin/pgrep"
spawn env PATH="$work/orca-bin:$PATH" script -qfec "orca -u '$work/orca' -d speech -d braille --debug-file /dev/stdout" \
  "$work/orca.log" </dev/null >/dev/null 2>&1
orca_terminal=$spawned
said() { tr -d '\r' <"$work/orca.log" | sed -n "s/.*SPEECH OUTPUT: '\([^']*\)'.*/\1/p"; }
# said_after N PATTERN: what Orca said after its first N utterances matches PATTERN (grep -E),
# the utterances joined by |.
said_after() { said | tail -n +$(($1 + 1)) | tr '\n' '|' | grep -Eq -- "$2"; }
orca_ready() { grep -q 'ORCA: Starting registry' "$work/orca.log" 2>/dev/null; }
poll 20 orca_ready || fail "Orca did not start: $(tail -n 3 "$work/orca.log")"
# Orca runs in the terminal's own session, which a signal to the terminal may not reach.
for orca in $(ps -o pid= --ppid "$orca_terminal"); do own "$orca"; done

spawn env PATH="$work/bin:$PATH" "$app"
windows() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null; }
shown() { [ -n "$(windows)" ]; }
poll 20 shown || { fail "no window titled Tarnwick"; finish a11y; }
# What a window manager does with a new window: give it the keyboard focus.
xdotool windowfocus --sync "$(windows | head -n1)"

# Orca at start: the window, then the focused button.
poll 10 said_after 0 "Tarnwick frame\.\|(.*\|)?Search push button" || fail "Orca said at start: $(said | tr '\n' '|')"
/usr/bin/python3 "$here/a11y_check.py" "$here/data/description.txt" "$here/data/report.txt" \
  "$work/opened" || fail "the window as AT-SPI shows it (above)"

# Orca on Tab from Search into the memo.
before=$(said | wc -l)
xdotool key Tab
poll 10 said_after "$before" "Puzzle and results text" ||
  fail "Orca said on Tab into the memo: $(said | tail -n +$((before + 1)) | tr '\n' '|')"

finish a11y
