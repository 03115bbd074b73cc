#!/usr/bin/env bash
# What a screen reader and a keyboard get of tarnwick.exe under Wine. Through MSAA (oleacc, as far
# as Wine answers: names, roles, states, default actions of objects the program makes itself, an
# edit box's text): the memo named as on Linux by a hidden label before it, the credit line a
# link by its caption whose default action opens it. From the keyboard: the credit line in the
# tab chain, opened by Enter and Space, its focus shown. Under a high-contrast theme, the credit
# line in the theme's link colour. Each report raised as a UI Automation notification, only the
# newest of a burst to be read: Wine has none, so a stand-in UIAutomationCore.dll records them;
# without them, each report is an MSAA alert, as a screen reader's WinEvent hook sees it.
# a11y_windows.sh WINDOWS-BIN-DIR SCRATCH-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
work=$2
rm -rf "$work"  # a fresh prefix and home inside the build tree, never ~/.wine
. "$here/lib.sh"
stand_in="$bin/../stand-in/uiautomationcore.dll"
[ -f "$bin/tarnwick.exe" ] && [ -f "$bin/a11y_probe.exe" ] && [ -f "$bin/wintest.exe" ] && [ -f "$stand_in" ] ||
  { echo "build the Windows program first (make windows)"; exit 1; }

start_wine
make_fake_opener "$work/bin" "$work/opened"
export PATH="$work/bin:$PATH"

spawn wine "$bin/tarnwick.exe"
pid=$spawned
P() { wine "$bin/a11y_probe.exe" "$@"; }
W() { wine "$bin/wintest.exe" "$@"; }
# probe_is CLASS INDEX WANT...: the probe's lines for that control include each of WANT.
probe_is() {
  local class=$1 index=$2 out want
  shift 2
  out=$(P "$class" "$index") || { fail "$class $index: no accessible object: $out"; return; }
  for want in "$@"; do
    grep -qxF -- "$want" <<<"$out" || fail "$class $index: want $want, got: $(tr '\n' ' ' <<<"$out")"
  done
}
# role 42: ROLE_SYSTEM_TEXT
probe_is Edit 0 "role=42" "name=Puzzle and results" "value-length=$(sed 's/$/\r/' "$here/data/description.txt" | wc -c)"
# role 30: ROLE_SYSTEM_LINK
probe_is Static 0 "role=30" "name=Tarnwick, made by the Tarnwick project: tarnwick.example" "defaultaction=Jump"
probe_is Button 0 "name=Search"
probe_is TarnwickForm 0 "name=Tarnwick"
# The label is seen by no one: it stays hidden.
[ "$(P hidden Static)" = 1 ] || fail "$(P hidden Static) hidden labels, want 1 (the memo's)"

# state_has CLASS INDEX BITS...: the control's MSAA state has each of BITS set (hexadecimal).
state_has() {
  local state bit
  state=$(P "$1" "$2" | sed -n 's/^state=//p')
  for bit in "${@:3}"; do
    (((0x${state:-0} & $bit) == $bit)) || fail "$1 $2: state ${state:-none} lacks $bit"
  done
}
state_has Static 0 0x400000 0x100000  # linked, focusable

# The link's default action, then Enter and Space on it: one open request each, the memo as it was.
crlf() { sed 's/$/\r/' "$@"; }
crlf "$here/data/description.txt" >"$work/want"
memo_is() { W text Edit >"$work/memo" && cmp -s "$work/memo" "$work/want"; }
opened_is() { [ "$(wc -l <"$work/opened" 2>/dev/null)" -ge "$1" ]; }
P do Static 0 || fail "the credit line's default action failed"
poll 10 opened_is 1 || fail "the credit line's default action made no open request"

# The tab chain: Search, the memo, the credit line, and round again; the credit line shows
# the focus while it has it, and only then.
[ "$(W focus)" = Button ] || fail "the focus starts on $(W focus), not on Search"
unfocused=$(W shown Static)
for step in Tab:Edit Tab:Static Tab:Button shift+Tab:Static; do
  xdotool key "${step%%:*}"
  [ "$(W focus)" = "${step#*:}" ] || fail "$step: the focus is on $(W focus)"
done
state_has Static 0 0x4  # focused
[ "$(W shown Static)" != "$unfocused" ] || fail "the credit line does not show that it has the focus"
for key in Return space; do
  xdotool key $key
  poll 10 opened_is $((${n:=1} + 1)) || fail "$key on the credit line made no open request"
  n=$((n + 1))
done
sleep 0.5
[ "$(sort -u "$work/opened")" = "https://tarnwick.example/" ] && [ "$(wc -l <"$work/opened")" -eq 3 ] ||
  fail "open requests after the default action, Enter and Space: $(tr '\n' ' ' <"$work/opened")"
memo_is || fail "the credit line's action, Enter or Space changed the memo"
xdotool key Tab
[ "$(W focus)" = Button ] || fail "Tab from the credit line reached $(W focus), not Search"
[ "$(W shown Static)" = "$unfocused" ] || fail "the credit line shows the focus after it has gone"

P close
ended "$pid"
[ $? -ne 124 ] || fail "the program runs on after WM_CLOSE"

# Under a high-contrast theme the credit line is drawn in the theme's link colour, and follows
# it when it changes; without one, in blue.
contrast=$(W contrast)
many='[1-9][0-9]{2,}'  # a hundred pixels or more: the text's
for want in "off text=0000ff blue=$many hotlight=0" "on text=ffff00 blue=0 hotlight=$many" \
  "changed text=00ffff blue=0 hotlight=$many"; do
  grep -Eqx -- "$want" <<<"$contrast" ||
    fail "the credit line's colours, want $want: $(tr '\n' ' ' <<<"$contrast")"
done

# Each press on Search raises a notification of the report on the memo, where UI Automation has
# one; where it has none (Wine's own), or no UI Automation at all, or the call fails, an alert
# with the report. Either way the press appends the report as ever and the program goes on.
system32="$WINEPREFIX/drive_c/windows/system32"
builtin="$work/uiautomationcore.builtin"
cp "$system32/uiautomationcore.dll" "$builtin"
report=$(grep -v '^$' "$here/data/report.txt" | sed ':a;N;$!ba;s/\n/\\n/g')
for how in wine-own none stand-in stand-in-failing; do
  overrides=$WINEDLLOVERRIDES
  case $how in
    wine-own) cp "$builtin" "$system32/uiautomationcore.dll" ;;
    none) overrides="$overrides;uiautomationcore=d" ;;
    stand-in*) cp "$stand_in" "$system32/uiautomationcore.dll" && overrides="$overrides;uiautomationcore=n" ;;
  esac
  rm -f "$work/uia.log"
  crlf "$here/data/description.txt" >"$work/want"
  spawn env WINEDLLOVERRIDES="$overrides" TARNWICK_UIA_LOG="$(winepath -w "$work/uia.log")" \
    TARNWICK_UIA_RESULT="$([ $how = stand-in-failing ] && echo fail)" wine "$bin/tarnwick.exe"
  pid=$spawned
  W find >/dev/null || { fail "$how: no window"; continue; }
  spawn env WINEDEBUG=-all wine "$bin/a11y_probe.exe" events 15 >"$work/events"
  events_pid=$spawned
  listening() { grep -q listening "$work/events"; }
  poll 10 listening || fail "$how: the WinEvent hook did not start"
  for key in space Return; do
    xdotool key $key
    crlf "$here/data/report.txt" >>"$work/want"
    poll 5 memo_is || fail "$how: $key on Search did not append the report"
  done
  ! W box 0 >/dev/null 2>&1 || fail "$how: a message box: $(W box 0 | tr '\n' ' ')"
  case $how in
    stand-in*)
      [ "$(cat "$work/uia.log" 2>/dev/null)" = "Edit 0 1 TextAdded $report
Edit 0 1 TextAdded $report" ] || fail "$how: the notifications raised: $(cat "$work/uia.log" 2>/dev/null)" ;;
    *) [ ! -e "$work/uia.log" ] || fail "$how: a notification reached no stand-in, yet one was recorded" ;;
  esac
  # role 8: ROLE_SYSTEM_ALERT
  alerts="listening
alert role=8 name=$report
alert role=8 name=$report"
  [ $how = stand-in ] && alerts=listening  # the notification alone: a reader would say it twice
  two_alerts() { [ "$(cat "$work/events")" = "$alerts" ]; }
  poll 5 two_alerts
  kill "$events_pid" 2>/dev/null
  ended "$events_pid"
  [ "$(cat "$work/events")" = "$alerts" ] || fail "$how: the WinEvent hook saw: $(tr '\n' '|' <"$work/events")"
  W close
  ended "$pid"
  [ $? -ne 124 ] || fail "$how: the program runs on after WM_CLOSE"
done
finish a11y_windows
