#!/usr/bin/env bash
# tarnwick-mpi under mpirun with 1, 2 and 4 ranks: the results of tarnwick-cli,
# its exit and its message when there is no set, and a rank that dies ends the
# run with a failure, never a count or a set.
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
while read -r args; do
  # shellcheck disable=SC2086
  "$cli" $args --no-progress >"$work/want.out" 2>"$work/want.err"
  want_rc=$?
  for np in 1 2 4; do
    # shellcheck disable=SC2086
    "${mpirun[@]}" -np $np "$mpi" $args --jobs 2 >"$work/got.out" 2>"$work/got.err"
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
done <<'CASES'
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

# Listing is tarnwick-cli's: refused, with a message.
"${mpirun[@]}" -np 2 "$mpi" --digits 3 --format csv >"$work/list.out" 2>"$work/list.err"
[ $? -ne 0 ] && [ ! -s "$work/list.out" ] && grep -q 'tarnwick-cli lists' "$work/list.err" ||
  fail "listing: not refused: $(head -2 "$work/list.err")"

# A rank killed in the middle of a long run: the run fails and prints nothing.
killed() {  # killed WHAT ARGS...
  local what=$1 run victim=
  shift
  spawn "${mpirun[@]}" -np 4 "$mpi" "$@" --jobs 1 >"$work/killed.out" 2>"$work/killed.err"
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
  sleep 2  # into the work
  kill -KILL "$victim"
  ended "$run" 30
  local rc=$?
  [ $rc -ne 124 ] || fail "$what: a killed rank left the run going"
  [ $rc -ne 0 ] || fail "$what: a killed rank: exit 0"
  [ -s "$work/killed.out" ] && fail "$what: a killed rank: printed $(cat "$work/killed.out")"
  [ -s "$work/killed.err" ] || fail "$what: a killed rank: no message"
}
killed "the count" --digits 7 --size 3 --count
killed "the smallest set" --smallest --size 5

finish mpi
