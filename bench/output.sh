#!/usr/bin/env bash
# The family explorer's output: every set of a family written as text, csv and
# json by tarnwick-cli on all cores, to /dev/null (medians of RUNS) and through a
# pipe (the bytes), beside what the pipe alone takes for as many bytes; then the
# peak memory of csv runs over ever more sets, which must stay flat.
# output.sh BIN-DIR [RUNS]
set -eu
cli=$1/tarnwick-cli runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# timed CMD...: the seconds CMD takes, with its output to /dev/null; its peak RSS in KiB in $work/rss
timed() {
  local t0=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| digits | size | form | bytes | to /dev/null | budget | rate | through a pipe | the pipe alone | peak RSS |"
echo "|---|---|---|---|---|---|---|---|---|---|"
# each form's budget to /dev/null, in seconds
declare -A budget=([csv]=0.25 [text]=1.5 [json]=0.3)
for form in csv text json; do
  args=(--digits 5 --size 3 --format "$form" --no-progress)
  timed "$cli" "${args[@]}" >/dev/null  # warm the caches
  : >"$work/times"
  for _ in $(seq "$runs"); do timed "$cli" "${args[@]}" >>"$work/times"; done
  t=$(median <"$work/times")
  rss=$(tail -n1 "$work/rss")
  t0=$EPOCHREALTIME
  bytes=$("$cli" "${args[@]}" | wc -c)
  piped=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  t0=$EPOCHREALTIME
  head -c "$bytes" /dev/zero | wc -c >/dev/null
  alone=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
  awk -v f="$form" -v n="$bytes" -v t="$t" -v b="${budget[$form]}" -v p="$piped" -v a="$alone" -v m="$rss" 'BEGIN {
    printf "| 5 | 3 | %s | %d | %.3f s | %s s%s | %.0f MB/s | %s s | %s s | %.1f MiB |\n", f, n, t, b,
      t <= b ? "" : " (over)", n / t / 1e6, p, a, m / 1024 }'
done

echo
echo "Peak memory as the sets grow (csv; six digits stopped with Ctrl-C after some seconds): the"
echo "ordered output holds a bounded number of blocks, so the peak levels off."
echo
echo "| digits | size | stopped after | sets written | peak RSS |"
echo "|---|---|---|---|---|"
for run in "4 -" "5 -" "6 2" "6 10"; do
  read -r d after <<<"$run"
  args=(--digits "$d" --size 3 --format csv --no-progress)
  if [ "$after" = - ]; then
    sets=$(/usr/bin/time -f %M -o "$work/rss" "$cli" "${args[@]}" | wc -l)
  else
    sets=$( (/usr/bin/time -f %M -o "$work/rss" timeout -s INT "$after" "$cli" "${args[@]}" 2>/dev/null || true) | wc -l)
    after="$after s"
  fi
  awk -v d="$d" -v a="$after" -v n="$sets" -v m="$(tail -n1 "$work/rss")" 'BEGIN {
    printf "| %d | 3 | %s | %d | %.1f MiB |\n", d, a, n, m / 1024 }'
done
