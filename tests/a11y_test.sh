#!/usr/bin/env bash
# The real program as a screen-reader user meets it: its own session bus and AT-SPI bus,
# the window under Xvfb with Qt's accessibility on, checked from outside through pyatspi
# (tests/a11y_check.py), and what the Orca screen reader says, with no synthesizer to say it.
# With "braille", Orca brailles too, to a display that is not there, and what it would show
# is checked as well.
# a11y_test.sh TARNWICK [braille]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
app=$1 braille=${2:-}

start_xvfb 1280x1024x24
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work/run"
# Orca keeps its settings in the scratch folder and writes no one's desktop settings.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory
mkdir -p -m 700 "$XDG_RUNTIME_DIR" && mkdir -p "$HOME" "$work/orca"
make_fake_opener "$work/bin" "$work/opened"

start_buses

# Orca does not start while any other Orca of this user runs (another test run, say); it asks
# pgrep, so this run's Orca gets one that sees none. Its debug log goes through a terminal so
# that it is written line by line as Orca goes. Speech stays on, as announcements are logged
# only then, with no speech server to reach or start, and no braille display.
mkdir -p "$work/orca-bin" && printf '#!/bin/sh\nexit 1\n' >"$work/orca-bin/pgrep"
chmod +x "$work/orca-bin/pgrep"
export SPEECHD_CMD=/bin/false SPEECHD_ADDRESS="unix_socket:$work/no-speechd" BRLAPI_HOST=:99
orca_braille=-d && [ -n "$braille" ] && orca_braille=-e
spawn env PATH="$work/orca-bin:$PATH" script -qfec "orca -u '$work/orca' $orca_braille braille --debug-file /dev/stdout" \
  "$work/orca.log" </dev/null >/dev/null 2>&1
orca_terminal=$spawned
# What Orca said, an utterance a line; one of several lines (a notification's) is logged on
# indented lines after the first, and is joined here with spaces.
said() {
  tr -d '\r' <"$work/orca.log" |
    perl -0777 -ne "while (/SPEECH OUTPUT: '(.*?)'/sg) { (my \$t = \$1) =~ s/\n\s*/ /g; print \"\$t\n\" }"
}
# said_after N PATTERN: what Orca said after its first N utterances matches PATTERN (grep -E),
# the utterances joined by |.
said_after() { said | tail -n +$(($1 + 1)) | tr '\n' '|' | grep -Eq -- "$2"; }
# What a braille display would have shown, a line each.
brailled() { tr -d '\r' <"$work/orca.log" | sed -n "s/.* - BRAILLE LINE:  '\(.*\)'$/\1/p"; }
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

# Space, then Enter, on Search: Orca presents the report, and the focus stays on Search.
first_line=$(grep -m 1 . "$here/data/report.txt")
# the report on one line, as a braille display shows it
report_line=$(tr -s '\n\t' '  ' <"$here/data/report.txt" | sed 's/^ //; s/ $//')
for key in space Return; do
  before=$(said | wc -l) before_braille=$(brailled | wc -l)
  xdotool key $key
  poll 5 said_after "$before" "$(sed 's/[.()+]/\\&/g' <<<"$first_line")" ||
    fail "Orca said on $key on Search: $(said | tail -n +$((before + 1)) | tr '\n' '|')"
  if [ -n "$braille" ]; then
    shown_in_braille() { brailled | tail -n +$((before_braille + 1)) | grep -qxF -- "$report_line"; }
    poll 5 shown_in_braille ||
      fail "Orca brailled on $key on Search: $(brailled | tail -n +$((before_braille + 1)) | tr '\n' '|')"
  fi
  focused=$(/usr/bin/python3 "$here/a11y_check.py" --focused)
  [ "$focused" = "push button Search" ] || fail "after $key on Search the focus is on $focused"
done

# Orca on Tab from Search into the memo, then on to the credit line, presented as a link.
before=$(said | wc -l)
xdotool key Tab
poll 10 said_after "$before" "Puzzle and results text" ||
  fail "Orca said on Tab into the memo: $(said | tail -n +$((before + 1)) | tr '\n' '|')"
before=$(said | wc -l)
xdotool key Tab
poll 10 said_after "$before" "Tarnwick, made by the Tarnwick project: tarnwick\.example link" ||
  fail "Orca said on Tab to the credit line: $(said | tail -n +$((before + 1)) | tr '\n' '|')"
# Enter on it: one more open request (a11y_check.py's press action made the first).
xdotool key Return
two_opened() { [ "$(wc -l <"$work/opened")" -ge 2 ]; }
poll 10 two_opened || fail "Enter on the credit line made no open request"
sleep 0.5
[ "$(cat "$work/opened")" = "https://tarnwick.example/
https://tarnwick.example/" ] || fail "open requests after Enter on the credit line: $(tr '\n' ' ' <"$work/opened")"

finish a11y
