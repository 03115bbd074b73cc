#!/usr/bin/env bash
# Start-up time and peak memory of Tarnwick against the floor its toolkit sets:
# exec to the event loop's first pass with the window shown, and the peak resident
# set by then, in alternating runs (A B A B ...), medians of each and the median of
# the paired ratios.
# startup.sh BIN-DIR WINDOWS-BIN-DIR [RUNS]
set -u
bin=$1 winbin=$2 runs=${3:-21}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/lib.sh"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# once FILE CMD...: runs CMD, appends "milliseconds peak-KiB" to FILE, both as of the
# event loop's first pass, which CMD reports on stdout (bench/first_pass.h)
once() {
  local out=$1
  shift
  local t0=$EPOCHREALTIME
  local report
  report=$("$@" 2>/dev/null | grep -m1 '^first-pass ')
  [ -n "$report" ] || { echo "startup.sh: no first-pass report from $*" >&2; exit 1; }
  echo "$report" | awk -v t0="$t0" '{ printf "%.2f %d\n", ($2 - t0 * 1e6) / 1000, $3 }' >>"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# row NAME A-CMD... -- B-CMD...
row() {
  local name=$1
  shift
  local a=() b=()
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  : >"$work/a"; : >"$work/b"
  once "$work/a" "${a[@]}"; once "$work/b" "${b[@]}"  # warm the caches first
  : >"$work/a"; : >"$work/b"
  for _ in $(seq "$runs"); do once "$work/a" "${a[@]}"; once "$work/b" "${b[@]}"; done
  local ta tb ratio ma mb
  ta=$(cut -d' ' -f1 "$work/a" | median)
  tb=$(cut -d' ' -f1 "$work/b" | median)
  ratio=$(paste -d' ' "$work/a" "$work/b" | awk '{ print $1 / $3 }' | median)
  ma=$(cut -d' ' -f2 "$work/a" | median)
  mb=$(cut -d' ' -f2 "$work/b" | median)
  # the budget: a ratio of at most 1.10, and at most 3 MiB more (Wine reports no memory)
  local over
  over=$(awk -v r="$ratio" -v a="$ma" -v b="$mb" -v wine="$([ "$name" = Wine ] && echo 1)" 'BEGIN {
    o = r > 1.10 ? "time" : ""
    if (!wine && a - b > 3 * 1024) o = o (o ? " and " : "") "memory"
    print o ? "over (" o ")" : "within" }')
  if [ "$name" = "Wine" ]; then
    printf '| %s | %.1f ms | %.1f ms | %.3f | - | - | - | %s |\n' "$name" "$ta" "$tb" "$ratio" "$over"
  else
    printf '| %s | %.1f ms | %.1f ms | %.3f | %.1f MiB | %.1f MiB | %+.1f MiB | %s |\n' "$name" "$ta" "$tb" \
      "$ratio" "$(awk -v k="$ma" 'BEGIN { print k / 1024 }')" "$(awk -v k="$mb" 'BEGIN { print k / 1024 }')" \
      "$(awk -v a="$ma" -v b="$mb" 'BEGIN { print (a - b) / 1024 }')" "$over"
  fi
}

echo "Start-up, $runs runs each, alternating; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| platform | tarnwick | bare toolkit window | median ratio | tarnwick peak RSS | bare peak RSS | difference | budget |"
echo "|---|---|---|---|---|---|---|---|"
QT_QPA_PLATFORM=offscreen row offscreen "$bin/tarnwick_probe" -- "$bin/bare_qt"
QT_QPA_PLATFORM=offscreen row "offscreen, bare window with a label" "$bin/tarnwick_probe" -- "$bin/bare_qt" --label
if command -v Xvfb >/dev/null; then
  start_xvfb 1280x1024x24
  QT_QPA_PLATFORM=xcb row "Xvfb (xcb)" "$bin/tarnwick_probe" -- "$bin/bare_qt"
  QT_QPA_PLATFORM=xcb row "Xvfb (xcb), bare window with a label" "$bin/tarnwick_probe" -- "$bin/bare_qt" --label
fi
if command -v wine >/dev/null && [ -f "$winbin/tarnwick_probe.exe" ]; then
  start_wine
  row Wine wine "$winbin/tarnwick_probe.exe" -- wine "$winbin/bare_win32.exe"
fi
