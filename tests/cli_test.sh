#!/usr/bin/env bash
# tarnwick-cli as a user meets it: output bytes, exit codes, usage errors, write errors.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
cli=$1
report=$here/data/report.txt

# run NAME EXPECTED_EXIT ARGS...: leaves stdout and stderr in $work/NAME.{out,err}
run() {
  local name=$1 want=$2
  shift 2
  "$cli" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: exit $got, want $want"
}


run report 0
cmp -s "$work/report.out" "$report" || fail "report: output differs from the window's six lines"
[ -s "$work/report.err" ] && fail "report: wrote to standard error"

run version 0 --version
# The release: the newest entry of the Debian changelog, which the package carries.
release=$(sed -n '1s/^tarnwick (\([^)]*\)).*/\1/p' "$here/../debian/changelog")
[ -n "$release" ] && [ "$(cat "$work/version.out")" = "tarnwick-cli $release" ] || fail "version: $(cat "$work/version.out")"

run help 0 --help
grep -q '^Usage: tarnwick-cli' "$work/help.out" || fail "help: no usage on standard output"

# The family: each output form for the one pair of one-digit primes, 3 and 7.
expect() {  # expect WANT ARGS...: standard output is exactly WANT
  local want=$1
  shift
  run form 0 "$@" --no-progress
  [ "$(cat "$work/form.out"; echo .)" = "$want." ] || fail "$*: got $(od -c "$work/form.out" | head -3)"
}
expect $'\nSolution primes are: 3, and 7:\n\t(3+7) div 2 = 5 (prime)\n' --digits 1 --size 2
expect $'3,7\n' --digits 1 --size=2 --format csv
expect $'[\n  [3,7]\n]\n' --digits 1 --size 2 --format json
expect $'[]\n' --digits 1 --size 3 --format=json
expect $'1\n' --digits 1 --size 2 --count
expect $'304\n' --digits 3 --count --jobs 3
expect $'11\n' --digits 4 --size 4 --count
# The largest accepted values are accepted.
expect $'7349189229\n' --digits 7 --size 2 --count
expect $'0\n' --digits 5 --size 6 --count
expect $'3,7\n' --digits 1 --size 2 --format csv --jobs 1024

# The order of the sets does not depend on the number of workers.
"$cli" --digits 4 --format csv --jobs 1 >"$work/one.csv"
"$cli" --digits 4 --format csv --jobs 9 >"$work/nine.csv"
[ "$(wc -l <"$work/one.csv")" -eq 47530 ] || fail "--digits 4: $(wc -l <"$work/one.csv") sets, want 47530"
cmp -s "$work/one.csv" "$work/nine.csv" || fail "--jobs 9 changed the order"
sort -t, -k1,1n -k2,2n -k3,3n "$work/one.csv" | cmp -s - "$work/one.csv" || fail "sets out of order"

# The text report names the same sets in the same order; its first sets, with
# the largest tasks, fill blocks that are written as they are.
"$cli" --digits 5 --format text 2>/dev/null | head -c 8000000 |
  grep '^Solution primes are: .*:$' | sed -e 's/^Solution primes are: //' -e 's/:$//' \
  -e 's/, and /,/' -e 's/, /,/g' >"$work/five-text.csv"
"$cli" --digits 5 --format csv 2>/dev/null | head -n "$(wc -l <"$work/five-text.csv")" >"$work/five.csv"
[ -s "$work/five.csv" ] && cmp -s "$work/five-text.csv" "$work/five.csv" ||
  fail "--format text: not the csv rows' sets in their order"

# JSON, long enough to span many blocks, is valid and holds the csv rows' sets.
"$cli" --digits 4 --format json --jobs 9 >"$work/four.json"
if /usr/bin/python3 -m json.tool --compact "$work/four.json" >"$work/four.compact"; then
  sed -e 's/^\[\[//' -e 's/\]\]$//' -e 's/\],\[/\n/g' "$work/four.compact" | cmp -s - "$work/one.csv" ||
    fail "--format json: the sets differ from the csv rows"
else
  fail "--format json: not valid JSON"
fi

# Bad arguments: one line naming what is wrong, the usage, nothing on standard output.
table <<'CASES'
--frobnicate|'--frobnicate'
extra|'extra'
--help extra|'extra'
-|'-'
--digits 9|--digits 9 is too many
--digits 0|'0'
--digits two|'two'
--digits|--digits needs a value
--size 1|'1'
--size 7|'7'
--size 3x|'3x'
--format xml|'xml'
--count --format csv|--count and --format
--jobs 0|'0'
--no-progress=yes|--no-progress takes no value
--progress xml|'xml'
--checkpoint|--checkpoint needs a value
--output=|--output needs a file name
foo=bar|unknown argument 'foo=bar'
--below 2|'2'
--below x|'x'
--below 4294967297|'4294967297'
--below|--below needs a value
--below 100 --digits 3|--digits and --below exclude each other
--smallest --count|--count and --smallest exclude each other
--smallest --below 4294967296|--smallest takes --below up to 2147483648
--distinct=yes|--distinct takes no value
CASES
for row in "${rows[@]}"; do
  IFS='|' read -r args names <<<"$row"
  ran
  # shellcheck disable=SC2086
  run bad 2 $args
  [ -s "$work/bad.out" ] && fail "'$args': wrote to standard output"
  head -n1 "$work/bad.err" | grep -qF -- "$names" || fail "'$args': error does not name '$names'"
  [ "$(grep -c '^tarnwick-cli: ' "$work/bad.err")" -eq 1 ] || fail "'$args': not one error line"
  grep -q '^Usage: tarnwick-cli' "$work/bad.err" || fail "'$args': no usage on standard error"
done
all_ran "bad arguments"

# A value's raw bytes are shown escaped: the error stays one line and sends the terminal no
# control sequence; well-formed UTF-8 is kept. The raw column is printf %b's input.
cases=0
while IFS='|' read -r option raw shown; do
  printf -v value '%b' "$raw"
  if [ -n "$option" ]; then run raw 2 "$option" "$value"; else run raw 2 "$value"; fi
  cases=$((cases + 1))
  [ "$(head -n1 "$work/raw.err")" = "tarnwick-cli: $shown" ] ||
    fail "'$option $raw': error is $(head -n1 "$work/raw.err" | cat -v)"
  [ "$(wc -l <"$work/raw.err")" -eq 3 ] || fail "'$option $raw': not one error line and the usage"
done <<'CASES'
--format|\e[2J|--format takes text, csv or json, not '\e[2J'
--digits|1\n2|--digits takes a number from 1 to 8, not '1\n2'
--size|\x9b2J\r|--size takes a number from 2 to 6, not '\x9b2J\r'
--jobs|\xc2\x9b|--jobs takes a number from 1 to 1024, not '\xc2\x9b'
--format|caf\xc3\xa9\x7f|--format takes text, csv or json, not 'café\x7f'
--format|a\\x41|--format takes text, csv or json, not 'a\\x41'
|--x\e=1|--x\e takes no value
|\x07\tx|unknown argument '\x07\tx'
CASES
[ $cases -eq 8 ] || fail "escaped values: $cases of 8 cases ran"

# --help and the parser read the same limits: each option's paragraph of the help names its
# largest value, which is accepted (parsed only, with --version), and the next is refused by
# a message naming the limit.
cases=0
while read -r option limit others; do
  cases=$((cases + 1))
  paragraph=$(awk -v o="  $option " 'index($0, o) == 1 { p = 1; print; next }
    p && /^  -/ { exit } p' "$work/help.out")
  grep -qw -- "$limit" <<<"$paragraph" || fail "--help on $option does not name $limit"
  # shellcheck disable=SC2086
  run limit 0 --version $others "$option" "$limit"
  # shellcheck disable=SC2086
  run limit 2 --version $others "$option" "$((limit + 1))"
  grep -qw -- "$limit" "$work/limit.err" ||
    fail "$option $((limit + 1)) $others: the message does not name $limit: $(head -n1 "$work/limit.err")"
done <<'CASES'
--digits 8
--size 6
--jobs 1024
--below 4294967296 --count
--below 2147483648
--below 2147483648 --format json
--below 2147483648 --smallest
--below 2147483648 --distinct --count
CASES
[ $cases -eq 8 ] || fail "limits: $cases of 8 cases ran"
for pair in "--count --smallest" "--smallest --count" "--count --format"; do
  set -- $pair
  awk -v o="  $1 " 'index($0, o) == 1 { p = 1; print; next } p && /^  -/ { exit } p' \
    "$work/help.out" | grep -q -- "excludes.*$2" || fail "--help: $1 does not say it excludes $2"
done

# A run that needs more memory than is available is refused before it starts, saying how
# much it needs (listing every prime below 2^31, as counting them, needs the count's tables:
# about 74 GiB for pairs, 56 for four members) and how much is available, as the system counts it (its figure moves while the tests run). A run
# that would fit here is not tried. Where it is not refused, the limit on its address space
# ends it at once (not in the sanitized build, whose shadow memory needs the space).
have=$(awk '/^MemAvailable:/ { print $2 / 1048576 }' /proc/meminfo)
limit="ulimit -v $(awk '/^MemAvailable:/ { printf "%d", $2 * 4 }' /proc/meminfo)"
[ "${TARNWICK_SLOWDOWN:-1}" = 1 ] || limit=:
table <<'CASES'
60 90 --below 2147483648 --size 2 --format csv
45 70 --below 2147483648 --size 4 --format csv
CASES
for row in "${rows[@]}"; do
  read -r low high args <<<"$row"
  ran
  awk -v h="$have" -v l="$low" 'BEGIN { exit !(h < l) }' || continue
  # shellcheck disable=SC2086
  (eval "$limit" && exec "$cli" $args) >"$work/memory.out" 2>"$work/memory.err"
  rc=$?
  [ $rc -eq 2 ] || fail "memory ($args): exit $rc, want 2"
  [ -s "$work/memory.out" ] && fail "memory ($args): wrote to standard output"
  read -r need avail < <(sed -n 's/.* needs about \([0-9.]*\) GiB of memory; \([0-9.]*\) GiB is available$/\1 \2/p' "$work/memory.err")
  awk -v n="${need:-0}" -v a="${avail:-0}" -v lo="$low" -v hi="$high" -v h="$have" \
    'BEGIN { exit !(n >= lo && n <= hi && a >= h / 2 && a <= h * 2) }' ||
    fail "memory ($args): want about $low to $high GiB needed and $have available: $(cat "$work/memory.err")"
done
all_ran "memory refusals"
# A listing reads the count's tables, no more: eight digits list within the limit.
(eval "$limit" && exec "$cli" --digits 8 --format csv --no-progress) 2>"$work/eight.err" |
  head -n 1 >"$work/eight.out"
[ "$(cat "$work/eight.out")" = 10000019,10000139,10005179 ] ||
  fail "listing eight digits: first line $(cat "$work/eight.out"), $(cat "$work/eight.err")"

# Under limits on the address space (ulimit -v, -d; the sanitized build's shadow memory needs
# the space) and on processes (prlimit --nproc, which binds users other than root), a run
# takes fewer threads, is refused before it starts with the limit named, or ends with one
# line and exit 2 when not one worker can start; it never aborts. Each row: the build it
# runs in (any, or default), the limit, the exit code, and the whole standard output (by its
# line count and last line) or standard error's line. Every malloc arena reserving 64 MiB of
# the space made --digits 5 abort under ulimit -v 1000000, so that row runs three times.
cases=0
while IFS='|' read -r runs how rc lines last args; do
  [ "$runs" = any ] || [ "${TARNWICK_SLOWDOWN:-1}" = 1 ] || { cases=$((cases + 1)); continue; }
  case $how in
    nproc=*)
      if [ "$(id -u)" != 0 ]; then cases=$((cases + 1)); continue; fi
      # The limit counts every process of the user: a user of this run's own, whom no
      # other test shares. LeakSanitizer's check at exit needs a process of its own.
      uid=$((200000 + $$ % 100000))
      # That user may not reach the build (under /root, say): it runs a copy of the program
      # in the work folder, which it may pass through but not list.
      if [ ! -x "$work/limited/${cli##*/}" ]; then
        chmod 711 "$work" && mkdir -m 755 "$work/limited" && cp "$cli" "$work/limited/"
      fi
      limited=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
        setpriv "--reuid=$uid" "--regid=$uid" --clear-groups prlimit "--${how}") ;;
    *) limited=(bash -c "ulimit $how && exec \"\$@\"" limited) ;;
  esac
  cases=$((cases + 1))
  for _ in $(seq "$([ "$how" = "-v 1000000" ] && echo 3 || echo 1)"); do
    # shellcheck disable=SC2086
    program=$cli
    case $how in nproc=*) program=$work/limited/${cli##*/} ;; esac
    "${limited[@]}" "$program" $args --no-progress >"$work/limit.out" 2>"$work/limit.err" </dev/null
    got=$?
    [ $got -eq "$rc" ] || { fail "$how $args: exit $got, want $rc: $(head -c 300 "$work/limit.err")"; break; }
    if [ "$rc" -eq 0 ]; then
      [ "$(wc -l <"$work/limit.out")" -eq "$lines" ] && [ "$(tail -n1 "$work/limit.out")" = "$last" ] &&
        [ ! -s "$work/limit.err" ] ||
        fail "$how $args: $(wc -l <"$work/limit.out") lines ending $(tail -n1 "$work/limit.out"), $(head -c 300 "$work/limit.err")"
    else
      [ "$(wc -l <"$work/limit.err")" -eq 1 ] && grep -qE "^tarnwick-cli: $last\$" "$work/limit.err" ||
        fail "$how $args: standard error is not one line of $last: $(head -c 300 "$work/limit.err")"
    fi
  done
done <<'CASES'
default|-v 1000000|0|9550295|99689,99833,99929|--digits 5 --format csv
default|-v 60000|0|9550295|99689,99833,99929|--digits 5 --format csv --jobs 15
default|-d 60000|0|9550295|99689,99833,99929|--digits 5 --format csv --jobs 15
default|-v 200000|0|1|2500490710|--digits 6 --count --jobs 15
default|-v 200000|0|1|5,509,1013,1109|--smallest --size 4 --format csv --jobs 15
default|-v 1000000|2|1|listing the sets of primes below 2147483648 needs about [0-9.]+ GiB of memory; [0-9]+ MiB is available under the address-space limit \(ulimit -v\)|--below 2147483648 --size 2 --format csv
default|-d 1000000|2|1|listing the sets of primes below 2147483648 needs about [0-9.]+ GiB of memory; [0-9]+ MiB is available under the data limit \(ulimit -d\)|--below 2147483648 --size 4 --format csv
any|nproc=2|0|9550295|99689,99833,99929|--digits 5 --format csv --jobs 15
any|nproc=1|0|1|2500490710|--digits 6 --count --jobs 15
any|nproc=1|0|1|5,509,1013,1109|--smallest --size 4 --format csv --jobs 15
any|nproc=1|2|1|the system refused: Resource temporarily unavailable; the output is incomplete|--digits 5 --format csv
CASES
[ $cases -eq 11 ] || fail "limits: $cases of 11 cases ran"

# The threads follow the cores the affinity mask allows (taskset, a cpuset), not the
# machine's; asking for more than a narrow mask allows is run, with a word. Each row: the
# first N cores of this script's own mask (all: none set), the arguments, the most threads
# the run had at once (it counts on all of them) and its standard error. The machine needs
# more cores than a mask for that mask to tell.
mine=($(/usr/bin/python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))'))
table <<'CASES'
2||2|
1|--jobs 3|3|tarnwick-cli: 3 threads share the 1 core this process may run on
all||${#mine[@]}|
CASES
for row in "${rows[@]}"; do
  IFS='|' read -r mask args want err <<<"$row"
  ran
  want=$(eval echo "$want")
  pinned=()
  if [ "$mask" != all ]; then
    [ "${#mine[@]}" -gt "$mask" ] || continue
    pinned=(taskset -c "$(IFS=,; echo "${mine[*]:0:mask}")")
  fi
  # shellcheck disable=SC2086
  spawn "${pinned[@]}" "$cli" --digits 6 --count --no-progress $args >"$work/mask.out" 2>"$work/mask.err"
  most=0
  while threads=$(awk '/^Threads:/ { print $2 }' "/proc/$spawned/status" 2>/dev/null) && [ -n "$threads" ]; do
    [ "$threads" -gt "$most" ] && most=$threads
    grep -q '^State:.*zombie' "/proc/$spawned/status" 2>/dev/null && break
    sleep 0.01
  done
  ended "$spawned" 60 || fail "mask $mask $args: exit $?"
  [ "$(cat "$work/mask.out")" = 2500490710 ] || fail "mask $mask $args: counted $(cat "$work/mask.out")"
  [ "$most" -eq "$want" ] || fail "mask $mask $args: $most threads, want $want"
  [ "$(cat "$work/mask.err")" = "$err" ] || fail "mask $mask $args: standard error: $(cat "$work/mask.err")"
done
all_ran "affinity masks"

# stop SIGNAL ALLOWANCE WHAT: sends SIGNAL to the spawned run and waits for its end, failing
# WHAT when that took more than ALLOWANCE seconds; returns the run's exit code.
stop() {
  kill -"$1" "$spawned"
  local sent=$EPOCHREALTIME rc took
  ended "$spawned" 60
  rc=$?
  took=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
  awk -v t="$took" -v l="$2" 'BEGIN { exit !(t <= l) }' ||
    fail "$3: stopped after $took s, allowed $2 s"
  return $rc
}

# Ctrl-C ends a run promptly at any stage (sieve and tables, the search), says the
# output is incomplete, and fails. What is timed is the stop, from the signal to the
# exit, within its allowance. TARNWICK_SLOWDOWN scales the allowance for a slower build.
table <<'CASES'
0.05 0.5 --digits 7 --size 3 --count
1 0.5 --digits 7 --size 3 --count
0.3 0.5 --digits 6 --size 2 --format csv
1 1.5 --digits 7 --format csv
CASES
for row in "${rows[@]}"; do
  read -r after allow args <<<"$row"
  ran
  allow=$(awk -v a="$allow" -v s="${TARNWICK_SLOWDOWN:-1}" 'BEGIN { print a * s }')
  # shellcheck disable=SC2086
  spawn "$cli" $args --no-progress >"$work/int.out" 2>"$work/int.err"
  sleep "$after"
  stop INT "$allow" "Ctrl-C after $after s ($args)"
  rc=$?
  [ $rc -eq 130 ] || fail "Ctrl-C ($args): exit $rc, want 130"
  grep -q 'incomplete' "$work/int.err" || fail "Ctrl-C ($args): no word of an incomplete result"
  [ "$args" = "${args#*--count}" ] || [ ! -s "$work/int.out" ] || fail "Ctrl-C ($args): printed a count"
done
all_ran "Ctrl-C"

# A stop signal ends a run whose reader stalls (a full pipe no one reads): the blocked write
# gives up within a second, and the run says the output is incomplete and fails. SIGHUP, a
# dropped session, stops a run as SIGTERM does.
mkfifo "$work/stalled"
slow=${TARNWICK_SLOWDOWN:-1}
for sig in INT TERM HUP; do
  spawn bash -c 'exec sleep 600 <"$0"' "$work/stalled"
  reader=$spawned
  spawn bash -c 'exec "$0" --digits 5 --format csv --no-progress >"$1" 2>"$2"' "$cli" \
    "$work/stalled" "$work/stalled.err"
  poll $((20 * slow)) grep -q pipe_write "/proc/$spawned/wchan" ||
    fail "SIG$sig: the run never waited for its reader"
  stop "$sig" $((3 * slow)) "SIG$sig with a stalled reader"
  rc=$?
  [ $rc -eq 130 ] || fail "SIG$sig with a stalled reader: exit $rc, want 130"
  [ "$(cat "$work/stalled.err")" = "tarnwick-cli: interrupted; the output is incomplete" ] ||
    fail "SIG$sig with a stalled reader: $(cat "$work/stalled.err")"
  kill "$reader"
  ended "$reader"
done

# SIGHUP to a run writing json to a file: the file ends after a whole set, and the message says
# it is incomplete. Started with SIGHUP ignored (nohup), the run outlives the session.
spawn "$cli" --digits 6 --size 4 --format json --jobs 2 --no-progress >"$work/hup.json" \
  2>"$work/hup.err"
poll $((20 * slow)) test -s "$work/hup.json" || fail "SIGHUP: no set written in time"
kill -HUP "$spawned"
ended "$spawned" 60
rc=$?
[ $rc -eq 130 ] || fail "SIGHUP (json): exit $rc, want 130"
grep -q 'incomplete' "$work/hup.err" || fail "SIGHUP (json): $(cat "$work/hup.err")"
{ cat "$work/hup.json"; echo ']'; } | /usr/bin/python3 -c 'import json, sys; json.load(sys.stdin)' ||
  fail "SIGHUP (json): the file does not end after a whole set: $(tail -c 80 "$work/hup.json")"
spawn bash -c 'trap "" HUP; exec "$0" --digits 6 --count --jobs 2 --no-progress' "$cli" \
  >"$work/nohup.out" 2>&1
sleep 0.3
kill -HUP "$spawned"
ended "$spawned" $((60 * slow))
rc=$?
[ $rc -eq 0 ] && [ "$(cat "$work/nohup.out")" = 2500490710 ] ||
  fail "SIGHUP ignored from the start: exit $rc, $(cat "$work/nohup.out")"

# On a terminal a long search shows a progress bar on standard error, which never shares a
# line with other text: it grows to 100 % and is erased before the result, a message or the
# sets are written, on either stream. screen LOG is what a terminal shows once LOG (script's
# record, its own lines left out) is written to it: a carriage return goes back to the start
# of the line and ESC [ K erases to its end. shares LOG: the percentages the bar showed.
screen() {
  awk '/^Script (started|done) on / { next }
    { line = ""; n = split($0, piece, "\r")
      for (i = 1; i <= n; i++) {
        at = 0; m = split(piece[i], part, "\033\\[K")
        for (j = 1; j <= m; j++) {
          line = substr(line, 1, at) part[j] substr(line, at + length(part[j]) + 1)
          at += length(part[j])
          if (j < m) line = substr(line, 1, at)
        }
      }
      if (line != "") print line }' "$1"
}
shares() { grep -ao '[0-9]*%' "$1" | tr -d %; }
if command -v script >/dev/null; then
  # Runs that show the bar for a while, smaller in the sanitized build, many times slower:
  # build|where standard output goes|arguments|exit code|lines it ends with|what each is.
  # Standard output's lines are those of the screen, or of the file, and the screen ends
  # empty.
  build=default
  [ "${TARNWICK_SLOWDOWN:-1}" = 1 ] || build=slow
  table <<'CASES'
default|tty|--digits 6 --size 4 --count --jobs 3|0|1|^3024555$
default|file|--digits 6 --size 4 --count --jobs 3|0|1|^3024555$
default|tty|--smallest --size 5 --below 600000 --jobs 2|1|1|^tarnwick-cli: no set of 5 primes below 600000$
default|file|--digits 6 --size 4 --format csv --jobs 2|0|3024555|^[0-9]+,[0-9]+,[0-9]+,[0-9]+$
slow|tty|--digits 5 --size 4 --count --jobs 1|0|1|^4695$
slow|file|--digits 5 --size 4 --count --jobs 1|0|1|^4695$
slow|tty|--smallest --size 5 --below 200000 --jobs 2|1|1|^tarnwick-cli: no set of 5 primes below 200000$
slow|tty|--below 100000 --size 4 --format csv --jobs 1|0|10701|^[0-9]+,[0-9]+,[0-9]+,[0-9]+$
CASES
  for row in "${rows[@]}"; do
    IFS='|' read -r runs to args rc lines pattern <<<"$row"
    ran
    [ "$runs" = "$build" ] || continue
    log="$work/tty.log" out= shown="$work/tty.screen"
    [ "$to" = file ] && out=">$work/tty.out" shown="$work/tty.out"
    script -qfec "$cli $args $out" "$log" </dev/null >/dev/null 2>&1
    got=$?
    [ $got -eq "$rc" ] || fail "terminal ($args): exit $got, want $rc"
    screen "$log" >"$work/tty.screen"
    [ "$to" = tty ] || [ ! -s "$work/tty.screen" ] ||
      fail "terminal ($args $out): the screen is not empty: $(cat -A "$work/tty.screen")"
    [ "$(wc -l <"$shown")" -eq "$lines" ] && ! grep -qvE "$pattern" "$shown" ||
      fail "terminal ($args $out): not $lines lines of $pattern: $(tail -n 3 "$shown" | cat -A)"
    shares "$log" | awk 'NR > 1 && $1 < last { down = 1 } $1 > 0 && $1 < 100 { mid = 1 }
      { last = $1 } END { exit !(NR && !down && mid && last == 100) }' ||
      fail "terminal ($args): the bar did not grow to 100 %: $(shares "$log" | tr '\n' ' ')"
  done
  all_ran "terminal runs"

  # Interrupted once the bar is there (or, without one, after three seconds): the message
  # is alone on the screen. --no-progress draws no bar.
  for flag in "" --no-progress; do
    log="$work/tty$flag.log"
    wait_for='for i in $(seq 300); do grep -q % '"$log"' && break; sleep 0.1; done'
    [ -n "$flag" ] && wait_for='sleep 3'
    script -qfec "$cli --digits 7 --size 3 --count $flag & p=\$!; $wait_for; kill -INT \$p; wait \$p" \
      "$log" >/dev/null 2>&1
    if [ -z "$flag" ]; then
      grep -q '\[#*\.*\] *[0-9]*%' "$log" || fail "no progress bar on a terminal"
    else
      grep -q '%' "$log" && fail "--no-progress still drew a bar"
    fi
    [ "$(screen "$log")" = "tarnwick-cli: interrupted; the output is incomplete" ] ||
      fail "terminal run ($flag): the screen is not the interruption alone: $(screen "$log" | cat -A)"
  done
fi

# Write errors are reported, never passed off as success, small output or streamed.
for args in "" --help --version "--digits 4 --format csv" "--digits 4 --format json"; do
  # shellcheck disable=SC2086
  "$cli" $args >/dev/full 2>"$work/full.err"
  rc=$?
  [ $rc -ne 0 ] || fail "/dev/full ($args): exit 0"
  grep -q 'cannot write' "$work/full.err" || fail "/dev/full ($args): no message on standard error"
done

# The reader is gone before the writer starts, so the write meets a closed pipe.
( sleep 0.2; "$cli" 2>"$work/pipe.err"; echo $? >"$work/pipe.rc" ) | exit 0
rc=$(cat "$work/pipe.rc")
[ "$rc" -ne 0 ] || fail "closed pipe: exit 0"
grep -q 'cannot write' "$work/pipe.err" || fail "closed pipe: no message on standard error"

finish cli
