#!/usr/bin/env bash
# The listing against the count it walks: each budget of the family explorer's
# listing and count, as a ratio of two commands run in turn (A B A B ...), the
# median of the pairs' ratios, so that the machine's drift cancels; and the
# count's own times on one core and on all, and the csv rate of a long listing.
# listing.sh BIN-DIR [RUNS] [long]: "long" adds the seven-digit rows of five
# members (minutes each on 15 cores).
set -eu
cli=$1/tarnwick-cli runs=${2:-5} long=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure ARGS...: "wall user peak-KiB" of one run, its output to /dev/null
measure() {
  local t0=$EPOCHREALTIME
  /usr/bin/time -f '%U %M' -o "$work/time" "$cli" "$@" --no-progress >/dev/null
  awk -v a="$t0" -v b="$EPOCHREALTIME" -v u="$(cat "$work/time")" 'BEGIN { printf "%.3f %s\n", b - a, u }'
}

# pair NAME GOAL N 'A ARGS' 'B ARGS': N runs of each in turn; the median wall ratio A/B, and
# A's largest peak memory
pair() {
  local name=$1 goal=$2 n=$3 a=$4 b=$5 ra rb
  : >"$work/ratios"
  : >"$work/peaks"
  for _ in $(seq "$n"); do
    # shellcheck disable=SC2086
    ra=$(measure $a) rb=$(measure $b)
    awk -v x="$ra" -v y="$rb" 'BEGIN { split(x, p, " "); split(y, q, " "); print p[1] / q[1] }' >>"$work/ratios"
    echo "${ra##* }" >>"$work/peaks"
  done
  awk -v n="$name" -v g="$goal" -v r="$(median <"$work/ratios")" -v m="$(sort -n "$work/peaks" | tail -n1)" \
    'BEGIN { printf "| %s | ×%.2f | ≤ ×%s%s | %.0f MiB |\n", n, r, g, r <= g ? "" : " (over)", m / 1024 }'
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run / what it is held to | median ratio | goal | A's peak RSS |"
echo "|---|---|---|---|"
pair '`--digits 6 --size 5 --format csv` / its `--count`' 1.3 "$runs" \
  "--digits 6 --size 5 --format csv" "--digits 6 --size 5 --count"
pair '`--digits 6 --size 4 --format csv` / its `--count`' 2 "$runs" \
  "--digits 6 --size 4 --format csv" "--digits 6 --size 4 --count"
if [ "$long" = long ]; then
  pair '`--digits 7 --size 5 --format csv` (the 25 sets) / its `--count`' 1.5 1 \
    "--digits 7 --size 5 --format csv" "--digits 7 --size 5 --count"
  pair '`--smallest --digits 7 --size 5` / `--digits 7 --size 5 --count`' 0.3 1 \
    "--smallest --digits 7 --size 5" "--digits 7 --size 5 --count"
fi
echo
echo "| run | median | goal |"
echo "|---|---|---|"
: >"$work/one" && : >"$work/all"
for _ in $(seq "$runs"); do
  measure --digits 6 --size 4 --count --jobs 1 | cut -d' ' -f2 >>"$work/one"
  measure --digits 6 --size 4 --count | cut -d' ' -f1 >>"$work/all"
done
awk -v t="$(median <"$work/one")" 'BEGIN { printf "| `--digits 6 --size 4 --count --jobs 1`, processor time | %.2f s | ≤ 5 s%s |\n", t, t <= 5 ? "" : " (over)" }'
awk -v t="$(median <"$work/all")" -v c="$(nproc)" 'BEGIN { printf "| `--digits 6 --size 4 --count`, %d cores, wall | %.2f s | ≤ 0.35 s%s |\n", c, t, t <= 0.35 ? "" : " (over)" }'
# the first 30 seconds of 2,751,440,329 lines, stopped with Ctrl-C
t0=$EPOCHREALTIME
bytes=$( (timeout -s INT 30 "$cli" --digits 7 --size 4 --format csv --no-progress 2>/dev/null || true) | wc -c)
awk -v n="$bytes" -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { r = n / (b - a) / 1e9
  printf "| `--digits 7 --size 4 --format csv`, its first 30 s through a pipe | %.2f GB/s | ≥ 1 GB/s%s |\n", r, (r >= 1 ? "" : " (under)") }'
