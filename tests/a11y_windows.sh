#!/usr/bin/env bash
# What MSAA tells a screen reader about tarnwick.exe, as far as Wine answers (it reads names,
# roles of edit boxes and their text, but no default actions and no Dynamic Annotation):
# the memo named as on Linux by a hidden label before it, the credit line by its caption.
# a11y_windows.sh WINDOWS-BIN-DIR SCRATCH-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
work=$2
rm -rf "$work"  # a fresh prefix and home inside the build tree, never ~/.wine
. "$here/lib.sh"
[ -f "$bin/tarnwick.exe" ] && [ -f "$bin/a11y_probe.exe" ] || { echo "build the Windows program first (make windows)"; exit 1; }

start_wine

spawn wine "$bin/tarnwick.exe"
pid=$spawned
P() { wine "$bin/a11y_probe.exe" "$@"; }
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
probe_is Static 0 "name=Tarnwick, made by the Tarnwick project: tarnwick.example"
probe_is Button 0 "name=Search"
probe_is TarnwickForm 0 "name=Tarnwick"
# The label is seen by no one: it stays hidden.
[ "$(P hidden Static)" = 1 ] || fail "$(P hidden Static) hidden labels, want 1 (the memo's)"

P close
ended "$pid"
[ $? -ne 124 ] || fail "the program runs on after WM_CLOSE"
finish a11y_windows
