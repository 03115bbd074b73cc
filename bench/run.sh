#!/usr/bin/env bash
# make bench: every benchmark in one run, written as one page, docs/benchmarks.md, which
# is never edited by hand. The page is shown as it is written and replaces the old one
# only when the whole run has succeeded.
# run.sh BIN-DIR WINDOWS-BIN-DIR [PAGE]
set -euo pipefail
bin=$1 winbin=$2
here=$(cd "$(dirname "$0")" && pwd)
page=${3:-$(dirname "$here")/docs/benchmarks.md}
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Hosts of one kind differ in processor generation and clock: say which ran this.
cpu=$(awk -F': *' '/^model name/ { n = $2 } /^cpu family/ { f = $2 } /^model[ \t]*:/ { m = $2 }
  /^cpu MHz/ { h = $2 } END { printf "%s, family %s model %s, %.0f MHz", n, f, m, h }' /proc/cpuinfo)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
commit=$(git -C "$here/.." describe --always --dirty 2>/dev/null || echo unknown)

benchmarks() {
  local start=$SECONDS
  cat <<EOF
# Benchmarks

This page is the output of one \`make bench\` (\`bench/run.sh\`); run it again to
renew the page, never edit it by hand.

- **Date:** $(date -u '+%Y-%m-%d %H:%M UTC')
- **Machine:** $(nproc) cores ($cpu), $memory of memory
- **Load at start:** $(load) (the load averages over 1, 5 and 15 minutes)
- **Build:** commit $commit

The machine may be shared: the load at start is other work on it, and the load
each table gives at its own start also counts this run's recent work. Other work
slows every figure, so compare within a table (the programs of one row run in
turns) more than across runs. Where a table has a budget, a row over it says "over".

## Engine: one whole search into a line list

The window's search, every set of three of the 21 two-digit primes, into a line
list (Google Benchmark, \`bench/engine_bench.cpp\`). No budget: the press below
is what a user waits for.

\`\`\`
EOF
  "$bin/engine_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(BM_|-|Benchmark)'
  cat <<'EOF'
```

## Start-up and peak memory

From `exec` to the event loop's first pass with the window shown, and the peak
resident set by then, against a bare toolkit window of the same size
(`bench/bare_qt.cpp`, `bench/bare_win32.cpp`), in alternating runs: medians of
each, and the median of the paired ratios (`bench/startup.sh`). Each program
prints the time and its peak resident set at that first pass
(`bench/first_pass.h`); the script subtracts the moment it started the program.
Teardown is left out: Qt's font database reads the fontconfig configuration when
it is destroyed, even in a window that never drew text.

**Budget:** a median ratio of at most 1.10 and at most 3 MiB more than the bare
window. Nearly all of the difference to the empty window is Qt's font system,
which any window that shows text pays before it can be drawn: of Tarnwick's
about 52 million instructions to its first pass, about 24 million are fontconfig
reading its configuration and 2 million Qt building its font database from it,
and the empty window does neither. The rows "with a label" compare with the same
bare window showing one label, which pays that too.

EOF
  bash "$here/startup.sh" "$bin" "$winbin" 21
  cat <<'EOF'

## Cost per press over 10,000 presses (offscreen)

10,000 presses of Search in one window (`bench/press_bench.cpp`), each timed to
the end of the repaint a user waits for: the memo scrolls to show each new
report, so every press repaints the view. No budget; the ratio shows whether
presses slow down as the memo grows.

EOF
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$bin/press_bench"
  cat <<'EOF'

## The family explorer, counting

Each row runs in a process of its own, so that its peak resident set is its own
(`bench/explorer_bench.cpp`); short rows show the median of up to five runs.
"plain, 1 core" is the plain method, every K-set as the window's search tries
them, where that takes under a minute. **Budgets:** the table's column; a row
without one has none.

EOF
  "$bin/explorer_bench"
  cat <<'EOF'

### Seven digits, on a sample of the tasks

One thread on a sample of the tasks (`bench/count_sample.cpp`,
`count_sample 7 K STRIDE`: every STRIDE-th first member, its time scaled up to
the whole count by the tasks' weights). No budget.

```
EOF
  for k in "4 2000" "5 5000" "6 2000"; do "$bin/count_sample" 7 $k; done
  echo '```'
  if [ -x "$bin/tarnwick-mpi" ]; then
    cat <<'EOF'

## The count across the ranks of mpirun

`tarnwick-mpi` on this one machine with 1, 2 and 4 ranks, each with its share of
the cores as threads, against `tarnwick-cli` on as many threads (`bench/mpi.sh`).
`mpirun` and `MPI_Init` take about half a second of every run, all of
`--smallest --size 4`; see [mpi.md](mpi.md) for where the rest goes. No budget.

EOF
    bash "$here/mpi.sh" "$bin"
    cat <<'EOF'

## The smallest set across the ranks of mpirun

EOF
    bash "$here/mpi.sh" "$bin" --smallest --size 4
  fi
  cat <<'EOF'

## The family explorer, writing every set

Every five-digit triple written by `tarnwick-cli --format csv|text|json` on all
cores (`bench/output.sh`): to `/dev/null` (median of five runs), through a pipe
to `wc -c`, and `head -c` moving as many bytes through a pipe alone. The worker
threads format the sets; one thread writes their blocks in order, so other work
on the machine slows the output more than it slows counting. **Budgets:** to
`/dev/null`, the table's column.

EOF
  bash "$here/output.sh" "$bin"
  cat <<'EOF'

## The listing against the count it walks

Each listing's budget as the median ratio of runs taken in turn with the count it
walks (`bench/listing.sh`), on all cores; the count's own times on one core and on
all; and the csv rate of the first 30 s of the 2,751,440,329 sets of four
seven-digit primes.

EOF
  bash "$here/listing.sh" "$bin" 5 long
  local took=$((SECONDS - start))
  printf '\nThe run took %d min %d s; load at its end %s.\n' $((took / 60)) $((took % 60)) "$(load)"
}

new=$(mktemp "$page.XXXXXX")
trap 'rm -rf "$runtime" "$new"' EXIT
benchmarks | tee "$new"
chmod 644 "$new"
mv "$new" "$page"
echo "bench/run.sh: wrote $page" >&2
