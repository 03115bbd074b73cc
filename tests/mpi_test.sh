#!/usr/bin/env bash
# tarnwick-mpi under mpirun with 1, 2 and 4 ranks: the results of tarnwick-cli,
# its exit and its message when there is no set; rank 0's arguments decide when
# ranks are given others, and a wrong one on any rank ends them all; a rank that
# dies ends the run with a failure, never a count or a set, and a checkpoint
# lets the next run finish it.
# mpi_test.sh TARNWICK-MPI TARNWICK-CLI
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
mpi=$1 cli=$2

# Open MPI refuses to start as root unless asked twice; these runs are the tests' own.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export OMPI_MCA_btl=self,vader  # one machine: no network transports to probe
# Ranks share the cores with their threads: no binding of a rank to one core.
mpirun=(mpirun --oversubscribe --bind-to none)

# Among 4- and 6-digit primes most tasks of two or three members have a set, so
# blocks after the first with one race to answer first.
table <<'CASES'
--digits 5 --size 3 --count
--digits 5 --size 4 --count
--digits 1 --size 2 --count
--below 30000 --size 3 --count
--below 1200 --size 4 --count
--digits 3 --size 3 --distinct --count
--digits 5 --size 3 --distinct --count
--digits 5 --size 4 --distinct --count
--below 3000 --size 4 --distinct --count
--smallest --size 2
--smallest --size 2 --digits 4 --format csv
--smallest --size 3 --digits 6 --format csv
--smallest --size 3 --format csv
--smallest --size 4 --format csv
--smallest --size 4 --distinct
--smallest --size 3 --digits 3 --distinct
--smallest --size 4 --digits 7 --format json
--smallest --size 3 --below 1000
--smallest --size 4 --below 1109
--smallest --size 5 --digits 4
--smallest --size 5 --below 150000
CASES
for row in "${rows[@]}"; do
  read -r args <<<"$row"
  ran
  # shellcheck disable=SC2086
  "$cli" $args --no-progress >"$work/want.out" 2>"$work/want.err"
  want_rc=$?
  for np in 1 2 4; do
    # shellcheck disable=SC2086
    "${mpirun[@]}" -np $np "$mpi" $args --jobs 2 >"$work/got.out" 2>"$work/got.err" </dev/null
    rc=$?
    [ $rc -eq $want_rc ] || fail "-np $np $args: exit $rc, tarnwick-cli $want_rc: $(head -3 "$work/got.err")"
    cmp -s "$work/got.out" "$work/want.out" ||
      fail "-np $np $args: printed $(head -c 200 "$work/got.out"), tarnwick-cli $(head -c 200 "$work/want.out")"
    if [ $want_rc -ne 0 ]; then
      why=$(sed -n 's/^tarnwick-cli: //p' "$work/want.err")
      grep -qxF "tarnwick-mpi: $why" "$work/got.err" ||
        fail "-np $np $args: not the message '$why': $(head -3 "$work/got.err")"
    fi
  done
done
all_ran "runs against tarnwick-cli"

# Listing is tarnwick-cli's: refused, with a message.
"${mpirun[@]}" -np 2 "$mpi" --digits 3 --format csv >"$work/list.out" 2>"$work/list.err" </dev/null
[ $? -ne 0 ] && [ ! -s "$work/list.out" ] && grep -q 'tarnwick-cli lists' "$work/list.err" ||
  fail "listing: not refused: $(head -2 "$work/list.err")"

# --help and --version answer with exit 0, on one rank as on several.
for np in 1 2; do
  "${mpirun[@]}" -np $np "$mpi" --help >"$work/help.out" 2>"$work/help.err" </dev/null
  rc=$?
  [ $rc -eq 0 ] && grep -q '^Usage: mpirun .*tarnwick-mpi' "$work/help.out" && grep -q -- '--checkpoint' "$work/help.out" ||
    fail "-np $np --help: exit $rc: $(head -2 "$work/help.out" "$work/help.err")"
  [ "$(grep -c '^Usage' "$work/help.out")" -eq 1 ] || fail "-np $np --help: printed more than once"
  grep -q '^  tarnwick-cli ' "$work/help.out" && fail "-np $np --help: gives tarnwick-cli's examples"
done

# Ranks given different arguments (mpirun's A : B form): rank 0's decide, and a wrong
# one on any rank ends every rank at once with one message naming it, and exit 2.
# rank 0's arguments|rank 1's|exit|what is printed, or the message
table <<'CASES'
--digits 6 --size 3 --count|--digits 6 --size 4 --count|0|2500490710
--digits 5 --size 3 --count|--digits 6 --size 3 --count|0|9550295
--digits 5 --size 3 --count|--smallest --size 3|0|9550295
--digits 5 --size 3 --count|--bogus|2|tarnwick-mpi: rank 1: unknown argument '--bogus'
--bogus|--digits 5 --size 3 --count|2|tarnwick-mpi: unknown argument '--bogus'
--digits 5 --count|--digits 9 --count|2|tarnwick-mpi: rank 1: --digits 9 is too many (at most 8)
CASES
for row in "${rows[@]}"; do
  IFS='|' read -r first second want_rc want <<<"$row"
  ran
  # shellcheck disable=SC2086
  timeout 60 "${mpirun[@]}" -np 1 "$mpi" $first --jobs 2 : -np 1 "$mpi" $second --jobs 2 \
    >"$work/mpmd.out" 2>"$work/mpmd.err" </dev/null
  rc=$?
  [ $rc -eq "$want_rc" ] || fail "$first : $second: exit $rc, want $want_rc: $(head -3 "$work/mpmd.err")"
  if [ "$want_rc" -eq 0 ]; then
    [ "$(cat "$work/mpmd.out")" = "$want" ] || fail "$first : $second: printed $(cat "$work/mpmd.out"), want $want"
    grep -q "rank 0's decide" "$work/mpmd.err" || fail "$first : $second: no word of the other arguments"
  else
    [ ! -s "$work/mpmd.out" ] || fail "$first : $second: printed $(cat "$work/mpmd.out")"
    [ "$(grep -c '^tarnwick-mpi: ' "$work/mpmd.err")" -eq 1 ] && grep -qxF "$want" "$work/mpmd.err" ||
      fail "$first : $second: not the one message '$want': $(head -3 "$work/mpmd.err")"
  fi
done
all_ran "different arguments"

# Rank 0 shows the progress, as tarnwick-cli does: JSON lines, done ending at total.
"${mpirun[@]}" -np 3 "$mpi" --below 1000000 --size 4 --count --jobs 2 --progress json \
  >"$work/json.out" 2>"$work/json.err" </dev/null
python3 - "$work/json.err" <<'PY' || fail "--progress json: $(head -3 "$work/json.err")"
import json, sys
objects = [json.loads(l) for l in open(sys.argv[1]).read().splitlines()]
assert len(objects) >= 2, objects
assert all(b["done"] >= a["done"] and b["elapsed"] >= a["elapsed"] for a, b in zip(objects, objects[1:]))
assert objects[-1]["done"] == objects[-1]["total"] == 100, objects[-1]
PY
[ "$(cat "$work/json.out")" = "$("$cli" --below 1000000 --size 4 --count --no-progress)" ] ||
  fail "--progress json: printed $(cat "$work/json.out")"

# Ranks bound to a core each (mpirun's default for two): the threads asked for are run
# there, with a word saying so; by default a rank takes only the cores it may run on.
mpirun --oversubscribe --bind-to core -np 2 "$mpi" --digits 5 --count --jobs 4 \
  >"$work/bound.out" 2>"$work/bound.err" </dev/null
[ "$(cat "$work/bound.out")" = 9550295 ] || fail "bound ranks: printed $(cat "$work/bound.out")"
[ "$(grep -c 'runs 4 threads on the 1 core it is bound to' "$work/bound.err")" -eq 2 ] ||
  fail "bound ranks, --jobs 4: no word of the one core each: $(head -3 "$work/bound.err")"
mpirun --oversubscribe --bind-to core -np 2 "$mpi" --digits 5 --count \
  >"$work/bound.out" 2>"$work/bound.err" </dev/null
[ "$(cat "$work/bound.out")" = 9550295 ] && [ ! -s "$work/bound.err" ] ||
  fail "bound ranks: printed $(cat "$work/bound.out"), said $(head -3 "$work/bound.err")"

# A rank killed in the middle of a long run: the run fails and prints nothing, and the
# others say a rank was lost. The checkpoint rank 0 kept then lets a new run, on other
# ranks, finish it with tarnwick-cli's result.
killed() {  # killed WHAT ARGS...
  local what=$1 run victim= rc want_rc
  shift
  "$cli" "$@" --no-progress >"$work/want.out" 2>"$work/want.err"
  want_rc=$?
  rm -f "$work/killed.ckpt"
  TARNWICK_CHECKPOINT_SECONDS=0.2 spawn "${mpirun[@]}" -np 4 "$mpi" "$@" --jobs 1 \
    --checkpoint "$work/killed.ckpt" >"$work/killed.out" 2>"$work/killed.err" </dev/null
  run=$spawned
  for _ in $(seq 200); do
    for p in $(pgrep -P "$run" 2>/dev/null); do
      tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx 'OMPI_COMM_WORLD_RANK=2' && victim=$p
    done
    [ -n "$victim" ] && break
    sleep 0.1
  done
  if [ -z "$victim" ]; then
    fail "$what: rank 2 never started"
    return
  fi
  sleep 1.5  # into the work
  kill -KILL "$victim"
  ended "$run" 30
  rc=$?
  [ $rc -ne 124 ] || fail "$what: a killed rank left the run going"
  [ $rc -ne 0 ] || fail "$what: a killed rank: exit 0"
  [ -s "$work/killed.out" ] && fail "$what: a killed rank: printed $(cat "$work/killed.out")"
  grep -q 'rank 2 was lost' "$work/killed.err" ||
    fail "$what: no word of the lost rank: $(grep tarnwick "$work/killed.err")"
  grep -q 'interrupted' "$work/killed.err" && fail "$what: a lost rank called an interruption"
  [ -s "$work/killed.ckpt" ] || fail "$what: no checkpoint kept"
  timeout 120 "${mpirun[@]}" -np 2 "$mpi" "$@" --jobs 2 --checkpoint "$work/killed.ckpt" \
    >"$work/resumed.out" 2>"$work/resumed.err" </dev/null
  rc=$?
  [ $rc -eq $want_rc ] && cmp -s "$work/resumed.out" "$work/want.out" ||
    fail "$what: resumed: exit $rc, printed $(head -c 100 "$work/resumed.out"), want $(head -c 100 "$work/want.out"): $(head -3 "$work/resumed.err")"
}
killed "the count" --below 1000000 --size 4 --count
killed "the smallest set" --smallest --size 5 --below 1000000

finish mpi
