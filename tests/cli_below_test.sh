#!/usr/bin/env bash
# tarnwick-cli's primes below a bound, distinct means and smallest sets, as a user meets them.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
cli=$1

# run NAME EXPECTED_EXIT ARGS...: leaves stdout and stderr in $work/NAME.{out,err}
run() {
  local name=$1 want=$2
  shift 2
  "$cli" --no-progress "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name ($*): exit $got, want $want"
}
expect() {  # expect WANT ARGS...: standard output is exactly WANT
  local want=$1
  shift
  run form 0 "$@"
  [ "$(cat "$work/form.out"; echo .)" = "$want." ] || fail "$*: got $(head -c 300 "$work/form.out")"
}

# The smallest sets of two, three and four primes of any size, in each form.
expect $'3,7\n' --smallest --size 2 --format csv
expect $'[\n  [5,17,29]\n]\n' --smallest --size 3 --format json
expect $'5,509,1013,1109\n' --smallest --size 4 --format csv
expect $'7,19,67\n' --smallest --size 3 --distinct --format csv
run report 0 --smallest --size 4
[ "$(sed -n 2p "$work/report.out")" = "Solution primes are: 5, 509, 1013, and 1109:" ] &&
  [ "$(grep -c '^	(.*) div [234] = [0-9]* (prime)$' "$work/report.out")" -eq 11 ] ||
  fail "--smallest --size 4: not the report of the set: $(head -3 "$work/report.out")"
# Within a range: the set, or a message and exit 1 when there is none.
expect $'1033,1093,1153\n' --smallest --digits 4 --size 3 --format csv
table <<'CASES'
--smallest --size 4 --below 1109|no set of 4 primes below 1109
--smallest --size 4 --digits 3|no set of 4 3-digit primes below 1000
CASES
for row in "${rows[@]}"; do
  IFS='|' read -r args message <<<"$row"
  ran
  # shellcheck disable=SC2086
  run none 1 $args
  [ -s "$work/none.out" ] && fail "$args: wrote to standard output"
  grep -qxF "tarnwick-cli: $message" "$work/none.err" || fail "$args: $(cat "$work/none.err")"
done
all_ran "no set below a bound"

# Every prime below a bound: the sets with 3, 5 and 7, counted as listed, in
# an order that does not depend on the number of workers.
expect $'3,7\n' --below 8 --size 2 --format csv
expect $'5,509,1013,1109\n' --below 1200 --size 4 --format csv
expect $'5,17,89\n5,29,89\n7,19,67\n11,47,71\n' --below 100 --size 3 --distinct --format csv
"$cli" --below 30000 --format csv --jobs 1 >"$work/one.csv"
"$cli" --below 30000 --format csv --jobs 9 >"$work/nine.csv"
cmp -s "$work/one.csv" "$work/nine.csv" || fail "--below 30000: --jobs 9 changed the order"
expect "$(wc -l <"$work/one.csv")"$'\n' --below 30000 --count
grep -q '^5,17,29$' "$work/one.csv" || fail "--below 30000: no 5,17,29"
expect $'0\n' --below 3 --size 2 --count

# The largest bound the sets are listed below is accepted, and refused for its memory.
run memory 2 --below 2147483648 --format csv
grep -q 'listing the sets of primes below 2147483648 needs about [0-9.]* GiB' "$work/memory.err" ||
  fail "memory: $(cat "$work/memory.err")"

# The growing search shows the bound on a terminal and stops at Ctrl-C, printing no set.
if command -v script >/dev/null; then
  log="$work/tty.log"
  script -qfec "$cli --smallest --size 5 --format csv & p=\$!;
    for i in \$(seq 300); do grep -q 'below [0-9]' $log && break; sleep 0.1; done; kill -INT \$p; wait \$p" \
    "$log" >/dev/null 2>&1
  grep -q '\[#*\.*\] *[0-9]*% below [0-9]*' "$log" || fail "--smallest: no bar with the bound"
  grep -q 'incomplete' "$log" || fail "--smallest: not interrupted as planned"
  grep -q '^[0-9]*,' "$log" && fail "--smallest: printed a set when interrupted"
fi

finish cli_below
