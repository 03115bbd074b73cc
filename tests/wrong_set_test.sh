#!/usr/bin/env bash
# A set that the search gets wrong, followed from the second check to the user: the
# tests' builds of tarnwick-cli and tarnwick-mpi hand on the set TARNWICK_WRONG_SET
# names with its largest member one higher. Each case exits 3 with the bug reported
# once, naming that set; the output is the right one up to just before it, and a
# checkpoint never counts it done, so that the program as shipped, taking the same
# checkpoint up, writes the whole right result. The shipped program on the same
# arguments exits 0 with the set in its place: the wrong set is all that differs.
# wrong_set_test.sh TARNWICK-CLI TARNWICK-CLI-WRONG-SET TARNWICK-MPI TARNWICK-MPI-WRONG-SET
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
# shellcheck disable=SC2034  # run takes them by name
cli=$1 wrong_cli=$2 mpi=$3 wrong_mpi=$4

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl=self,vader
export TARNWICK_CHECKPOINT_SECONDS=0  # a checkpoint at every place it can be kept

# run NAME PROGRAM ARGS...: PROGRAM (cli, wrong_cli, mpi, wrong_mpi) on ARGS, where @ck
# and @out are NAME's checkpoint and output file; the output in $work/NAME.out in either
# case, standard error in $work/NAME.err, the exit code in rc.
run() {
  local name=$1 program=$2 a args=() to=$work/$1.out
  shift 2
  for a in "$@"; do
    case $a in
      @ck) a=$work/$name.ck ;;
      @out) a=$work/$name.out to=/dev/null ;;
    esac
    args+=("$a")
  done
  case $program in
    cli | wrong_cli) "${!program}" --no-progress --jobs 4 "${args[@]}" ;;
    # a rank that hung would keep mpirun waiting: the time limit makes it a failure
    *) timeout 120 mpirun --oversubscribe --bind-to none -np 3 "${!program}" --jobs 2 \
      "${args[@]}" </dev/null ;;
  esac >"$to" 2>"$work/$name.err"
  rc=$?
}

# A set in the middle of each listing, so that sets come before it; the one-digit
# family's only set, listed plainly; the smallest sets, by every bound.
table <<'CASES'
cli 227,251,311 --digits 3 --size 3
cli 227,251,311 --digits 3 --size 3 --format csv
cli 227,251,311 --digits 3 --size 3 --format json
cli 3,7 --digits 1 --size 2
cli 2131,3643,8263 --digits 4 --size 3 --format csv --checkpoint @ck --output @out
cli 5,17,29 --smallest --size 3
cli 107,167,227 --smallest --size 3 --digits 3 --format json
cli 5,17,29 --smallest --size 3 --below 100
cli 3,7 --smallest --size 2 --digits 1
cli 5,509,1013,1109 --smallest --size 4 --checkpoint @ck
mpi 5,17,29 --smallest --size 3
mpi 107,167,227 --smallest --size 3 --digits 3 --format csv
mpi 5,17,29 --smallest --size 3 --below 100
mpi 3,7 --smallest --size 2 --digits 1
mpi 5,509,1013,1109 --smallest --size 4 --checkpoint @ck
CASES
for row in "${rows[@]}"; do
  read -r kind set args <<<"$row"
  ran
  what="$kind $args"
  rm -rf "${work:?}"/want.* "${work:?}"/got.*
  # shellcheck disable=SC2086
  run want "$kind" $args
  [ $rc -eq 0 ] || fail "$what: the shipped program exits $rc: $(head -3 "$work/want.err")"
  IFS=, read -ra members <<<"$set"
  wrong=("${members[@]}")
  wrong[-1]=$((wrong[-1] + 1))
  wrong_text=$(IFS=,; echo "${wrong[*]}")
  report="tarnwick-$kind: internal error: the set {${wrong_text//,/, }} was found but fails"
  report+=" the second check of its means; this is a bug in tarnwick, please report it"
  # Twice with a checkpoint: the second run takes up what the first kept.
  tries=1
  case $args in *@ck*) tries=2 ;; esac
  for ((try = 1; try <= tries; try++)); do
    # shellcheck disable=SC2086
    TARNWICK_WRONG_SET=$set run got "wrong_$kind" $args
    [ $rc -eq 3 ] || fail "$what (run $try): exit $rc, want 3: $(head -3 "$work/got.err")"
    [ "$(grep -c 'internal error' "$work/got.err")" -eq 1 ] && grep -qxF "$report" "$work/got.err" ||
      fail "$what (run $try): not the report, once, of the wrong set: $(head -5 "$work/got.err")"
    ! grep -qE "(^|[^0-9])${wrong_text//,/[^0-9]+}([^0-9]|$)" "$work/got.out" ||
      fail "$what (run $try): the wrong set is written"
    # what is written is the right output up to the set, which comes next in it
    size=$(stat -c %s "$work/got.out")
    head -c "$size" "$work/want.out" | cmp -s - "$work/got.out" ||
      fail "$what (run $try): not the start of the right output: $(head -c 200 "$work/got.out")"
    next=$(tail -c +$((size + 1)) "$work/want.out" | grep -oE '[0-9]+' |
      head -n ${#members[@]} | paste -sd,)
    [ "$next" = "$set" ] || fail "$what (run $try): the right output goes on with $next, not $set"
  done
  if [ $tries -eq 2 ]; then
    # shellcheck disable=SC2086
    run got "$kind" $args
    [ $rc -eq 0 ] && cmp -s "$work/got.out" "$work/want.out" ||
      fail "$what: the shipped program, taking the checkpoint up: exit $rc, $(head -c 200 "$work/got.out")"
  fi
done
all_ran "wrong sets"

finish wrong_set
