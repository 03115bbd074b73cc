#!/usr/bin/env bash
# tarnwick-cli's long runs as a user with a day-long job meets them: killed with SIGKILL
# twice at random moments and run again with the same command, a count, a smallest set
# and a listing to a file end with what an uninterrupted run gives (the listing to the
# byte); checkpoints of other runs, truncated or altered are refused and left alone; one
# that cannot be written fails the run after its result; --progress json writes lines a
# scheduler can read.
# checkpoint_test.sh TARNWICK-CLI
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
cli=$1
export TARNWICK_CHECKPOINT_SECONDS=0.1  # kills at random moments find recent work kept
slow=${TARNWICK_SLOWDOWN:-1}  # the sanitized build's
# smaller runs for a slower build: a table's bounds and digits cut down
shrink() {
  [ "$slow" = 1 ] && return
  rows=("${rows[@]//--below 1000000/--below 200000}")
  rows=("${rows[@]//--below 300000/--below 100000}")
  rows=("${rows[@]//--digits 8/--digits 7}")
  rows=("${rows[@]//--digits 6/--digits 5}")
}

# A random moment in the first 10 to 70 % of a run that took the seconds since START.
moment() { awk -v a="$1" -v b="$EPOCHREALTIME" -v r=$RANDOM 'BEGIN { printf "%.2f", (b - a) * (0.1 + 0.6 * r / 32768) }'; }

# kill_twice NAME ARGS...: the run killed twice at random moments, then run to its end;
# its output and exit code against an uninterrupted run's, and each kill's checkpoint
# (none while the tables are built) holds no less work than the last.
kill_twice() {
  local name=$1 leg rc want_rc done_before=-1 done_now start=$EPOCHREALTIME
  shift
  "$cli" "$@" --no-progress >"$work/$name.want" 2>"$work/$name.want.err"
  want_rc=$?
  local at=$(moment "$start")
  rm -f "$work/$name.ckpt" "$work/$name.csv"
  for leg in 1 2; do
    spawn "$cli" "$@" --no-progress --checkpoint "$work/$name.ckpt" >"$work/$name.out" 2>/dev/null
    sleep "$at"
    kill -KILL "$spawned" 2>/dev/null  # unless it is over
    ended "$spawned" 10
    if [ -e "$work/$name.ckpt" ]; then
      # the tasks done and the first value (a count, a bound, a place in the file)
      done_now=$(awk '/^done / { n = gsub(/[1248]/, "&", $3) + 2 * gsub(/[3569ac]/, "&", $3) + 3 * gsub(/[7bde]/, "&", $3) + 4 * gsub(/f/, "&", $3) } /^values / { v = $3 } END { print n + v }' "$work/$name.ckpt")
      awk -v a="$done_now" -v b="$done_before" 'BEGIN { exit !(a >= b) }' ||
        fail "$name: the checkpoint lost work at kill $leg ($done_before, then $done_now)"
      done_before=$done_now
    fi
  done
  "$cli" "$@" --no-progress --checkpoint "$work/$name.ckpt" >"$work/$name.out" 2>"$work/$name.err"
  rc=$?
  [ $rc -eq $want_rc ] || fail "$name: resumed: exit $rc, want $want_rc: $(head -2 "$work/$name.err")"
  cmp -s "$work/$name.out" "$work/$name.want" ||
    fail "$name: resumed: printed $(head -c 200 "$work/$name.out"), want $(head -c 200 "$work/$name.want")"
  diff -q "$work/$name.err" "$work/$name.want.err" >/dev/null ||
    fail "$name: resumed: said $(head -2 "$work/$name.err"), want $(head -2 "$work/$name.want.err")"
  # finished: the same answer again, the checkpoint as it was
  cp "$work/$name.ckpt" "$work/$name.kept"
  "$cli" "$@" --no-progress --checkpoint "$work/$name.ckpt" >"$work/$name.again" 2>/dev/null
  [ $? -eq $want_rc ] && cmp -s "$work/$name.again" "$work/$name.want" ||
    fail "$name: finished checkpoint: not the same answer: $(head -c 200 "$work/$name.again")"
  cmp -s "$work/$name.ckpt" "$work/$name.kept" || fail "$name: a finished checkpoint was rewritten"
}

# kept FILE PID: the checkpoint FILE is there, or the run PID is over.
kept() { [ -e "$1" ] || ! grep -qs '^State:[[:space:]]*[RSD]' "/proc/$2/status"; }

# A listing killed twice: the file it resumes is byte for byte the uninterrupted one.
list_twice() {
  local name=$1 leg start=$EPOCHREALTIME
  shift
  "$cli" "$@" --no-progress --output "$work/$name.want" 2>/dev/null || fail "$name: uninterrupted run failed"
  local at=$(moment "$start")
  rm -f "$work/$name.ckpt" "$work/$name.got"
  for leg in 1 2; do
    spawn "$cli" "$@" --no-progress --checkpoint "$work/$name.ckpt" --output "$work/$name.got" 2>/dev/null
    # killed once a checkpoint is there (a quick run may not have written one by a random
    # moment), a random while later
    poll 10 kept "$work/$name.ckpt" "$spawned"
    sleep "$(awk -v t="$at" -v r=$RANDOM 'BEGIN { printf "%.2f", t * r / 32768 }')"
    kill -KILL "$spawned" 2>/dev/null  # unless it is over
    ended "$spawned" 10
  done
  [ -e "$work/$name.ckpt" ] && resumed_listings=$((resumed_listings + 1))
  "$cli" "$@" --no-progress --checkpoint "$work/$name.ckpt" --output "$work/$name.got" 2>"$work/$name.err" ||
    fail "$name: resumed: failed: $(head -2 "$work/$name.err")"
  cmp "$work/$name.got" "$work/$name.want" >/dev/null ||
    fail "$name: resumed to a different file: $(cmp "$work/$name.got" "$work/$name.want" 2>&1)"
}

# how|name|arguments: a count, one counted as listed, smallest sets found and not
# found, and listings in each form
resumed_listings=0
table <<'CASES'
kill_twice|count|--below 1000000 --size 4 --count --jobs 3
kill_twice|distinct|--below 300000 --size 4 --distinct --count --jobs 3
kill_twice|smallest|--smallest --size 4 --digits 8 --jobs 3 --format csv
kill_twice|none|--smallest --size 5 --digits 6 --jobs 3
list_twice|list-csv|--below 300000 --size 4 --format csv --jobs 3
list_twice|list-json|--below 300000 --size 4 --format json --jobs 2
list_twice|list-text|--below 100000 --size 4 --jobs 1
CASES
shrink
for row in "${rows[@]}"; do
  IFS='|' read -r how name args <<<"$row"
  ran
  # shellcheck disable=SC2086
  "$how" "$name" $args
done
all_ran "killed runs"
[ $resumed_listings -gt 0 ] || fail "no listing was killed after its first checkpoint"

# Refusals: exit 2, one line naming the file, and the file left as it was.
"$cli" --digits 5 --size 3 --count --no-progress --checkpoint "$work/made.ckpt" >/dev/null
cp "$work/made.ckpt" "$work/good.ckpt"
size=$(stat -c %s "$work/good.ckpt")
# what is done to the file|the arguments|what the message says
table <<'CASES'
nothing|--digits 5 --size 4 --count|belongs to another run
nothing|--digits 5 --size 3 --distinct --count|belongs to another run
nothing|--smallest --digits 5 --size 3|belongs to another run
truncate -s -1|--digits 5 --size 3 --count|truncated or altered
truncate -s 20|--digits 5 --size 3 --count|truncated or altered
sed -i s/9550295/9550296/|--digits 5 --size 3 --count|truncated or altered
CASES
for row in "${rows[@]}"; do
  IFS='|' read -r change args says <<<"$row"
  ran
  cp "$work/good.ckpt" "$work/bad.ckpt"
  [ "$change" = nothing ] || $change "$work/bad.ckpt"
  cp "$work/bad.ckpt" "$work/bad.before"
  # shellcheck disable=SC2086
  "$cli" $args --checkpoint "$work/bad.ckpt" >"$work/bad.out" 2>"$work/bad.err"
  rc=$?
  [ $rc -eq 2 ] || fail "$change ($args): exit $rc, want 2"
  [ -s "$work/bad.out" ] && fail "$change ($args): printed $(cat "$work/bad.out")"
  [ "$(wc -l <"$work/bad.err")" -eq 1 ] && grep -qF "$work/bad.ckpt" "$work/bad.err" &&
    grep -qF "$says" "$work/bad.err" || fail "$change ($args): not one line naming the file: $(cat "$work/bad.err")"
  cmp -s "$work/bad.ckpt" "$work/bad.before" || fail "$change ($args): the checkpoint was changed"
done
all_ran "refusals"
[ "$size" -gt 20 ] || fail "a checkpoint of $size bytes"
# A listing's checkpoint needs the file it is kept for.
"$cli" --digits 4 --format csv --checkpoint "$work/list.ckpt" >/dev/null 2>"$work/list.err"
[ $? -eq 2 ] && grep -q -- '--output' "$work/list.err" || fail "a listing to standard output took a checkpoint"
# A checkpoint that cannot be written (its FILE.new a folder, which stops root too) leaves
# the result whole and says so: one line naming the file, and exit 1.
mkdir "$work/stuck.ckpt.new"
"$cli" --digits 4 --size 3 --count --checkpoint "$work/stuck.ckpt" >"$work/stuck.out" 2>"$work/stuck.err"
rc=$?
[ $rc -eq 1 ] && [ "$(cat "$work/stuck.out")" = 47530 ] && [ "$(wc -l <"$work/stuck.err")" -eq 1 ] &&
  grep -qF "checkpoint $work/stuck.ckpt" "$work/stuck.err" ||
  fail "an unwritable checkpoint: exit $rc, printed $(cat "$work/stuck.out"): $(cat "$work/stuck.err")"

# Ctrl-C keeps the work and says how to go on.
spawn "$cli" --below 1000000 --size 4 --count --jobs 2 --no-progress --checkpoint "$work/int.ckpt" \
  >/dev/null 2>"$work/int.err"
sleep "$(awk -v s="$slow" 'BEGIN { print 1 * s }')"
kill -INT "$spawned"
ended "$spawned" 30
rc=$?
[ $rc -eq 130 ] && grep -qF "takes it up again from $work/int.ckpt" "$work/int.err" ||
  fail "Ctrl-C: exit $rc: $(cat "$work/int.err")"
grep -q '^done [0-9]* [0-9a-f]*[1-9a-f]' "$work/int.ckpt" || fail "Ctrl-C: no finished task kept"

# --progress json: every line an object of four numbers (eta null while unknown), a
# line at least once a second, done never falling and ending at total.
"$cli" --below 1000000 --size 4 --count --jobs 2 --progress json >"$work/json.out" 2>"$work/json.err" ||
  fail "--progress json: the run failed"
python3 - "$work/json.err" <<'PY' || fail "--progress json: $(head -3 "$work/json.err")"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert len(lines) >= 2, f"{len(lines)} lines"
last = None
for line in lines:
    o = json.loads(line)
    assert set(o) == {"done", "total", "elapsed", "eta"}, o
    assert all(isinstance(o[k], (int, float)) for k in ("done", "total", "elapsed")), o
    assert o["eta"] is None or o["eta"] >= 0, o
    if last:
        assert o["done"] >= last["done"], (last, o)
        assert o["elapsed"] - last["elapsed"] <= 1.0, (last, o)
    last = o
assert lines and last["done"] == last["total"] == 100, last
PY
# The smallest set among all primes: a bound a line ("below"), total growing with them.
"$cli" --smallest --size 4 --distinct --jobs 2 --progress json >/dev/null 2>"$work/grow.err"
python3 - "$work/grow.err" <<'PY' || fail "--progress json, growing bound: $(head -3 "$work/grow.err")"
import json, sys
objects = [json.loads(l) for l in open(sys.argv[1]).read().splitlines()]
assert objects, "no line"
for a, b in zip(objects, objects[1:]):
    assert b["done"] >= a["done"] and b["total"] >= a["total"], (a, b)
    assert b.get("below", 0) >= a.get("below", 0), (a, b)
assert objects[-1]["done"] == objects[-1]["total"], objects[-1]
PY

finish checkpoint
