#!/usr/bin/env bash
# tarnwick-cli as a user meets it: output bytes, exit codes, usage errors, write errors.
set -u
cli=$1
report=$(dirname "$0")/data/report.txt
fails=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# run NAME EXPECTED_EXIT ARGS...: leaves stdout and stderr in $tmp/NAME.{out,err}
run() {
  local name=$1 want=$2
  shift 2
  "$cli" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: exit $got, want $want"
}


run report 0
cmp -s "$tmp/report.out" "$report" || fail "report: output differs from the window's six lines"
[ -s "$tmp/report.err" ] && fail "report: wrote to standard error"

run version 0 --version
[ "$(cat "$tmp/version.out")" = "tarnwick-cli 1.0.0.0" ] || fail "version: $(cat "$tmp/version.out")"

run help 0 --help
grep -q '^Usage: tarnwick-cli' "$tmp/help.out" || fail "help: no usage on standard output"

# Unknown arguments: one line naming it, the usage, nothing on standard output.
for args in "--frobnicate" "extra" "--help extra" "-"; do
  # shellcheck disable=SC2086
  run bad 2 $args
  last=${args##* }
  [ -s "$tmp/bad.out" ] && fail "'$args': wrote to standard output"
  head -n1 "$tmp/bad.err" | grep -qF -- "'$last'" || fail "'$args': error does not name '$last'"
  grep -q '^Usage: tarnwick-cli' "$tmp/bad.err" || fail "'$args': no usage on standard error"
done

# Write errors are reported, never passed off as success.
"$cli" >/dev/full 2>"$tmp/full.err"
rc=$?
[ $rc -ne 0 ] || fail "/dev/full: exit 0"
grep -q 'cannot write' "$tmp/full.err" || fail "/dev/full: no message on standard error"

# The reader is gone before the writer starts, so the write meets a closed pipe.
( sleep 0.2; "$cli" 2>"$tmp/pipe.err"; echo $? >"$tmp/pipe.rc" ) | exit 0
rc=$(cat "$tmp/pipe.rc")
[ "$rc" -ne 0 ] || fail "closed pipe: exit 0"
grep -q 'cannot write' "$tmp/pipe.err" || fail "closed pipe: no message on standard error"

if [ $fails -eq 0 ]; then echo "cli: all checks passed"; fi
exit $((fails > 0))
