#!/usr/bin/env bash
# make bench: every benchmark in one run, each printing a table.
# run.sh BIN-DIR WINDOWS-BIN-DIR
set -eu
bin=$1 winbin=$2
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

# Hosts of one kind differ in processor generation and clock: say which ran this.
cpu=$(awk -F': *' '/^model name/ { n = $2 } /^cpu family/ { f = $2 } /^model[ \t]*:/ { m = $2 }
  /^cpu MHz/ { h = $2 } END { printf "%s, family %s model %s, %.0f MHz", n, f, m, h }' /proc/cpuinfo)
echo "# Tarnwick benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores ($cpu), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "## Engine: one whole search into a line list"
echo
"$bin/engine_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(BM_|-|Benchmark)'
echo
echo "## Start-up and peak memory"
echo
bash "$here/startup.sh" "$bin" "$winbin" 21
echo
echo "## Cost per press over 10,000 presses (offscreen)"
echo
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" "$bin/press_bench"
echo
echo "## The family explorer, counting"
echo
"$bin/explorer_bench"
echo
if [ -x "$bin/tarnwick-mpi" ]; then
  echo "## The count across the ranks of mpirun"
  echo
  bash "$here/mpi.sh" "$bin"
  echo
  echo "## The smallest set across the ranks of mpirun"
  echo
  bash "$here/mpi.sh" "$bin" --smallest --size 4
  echo
fi
echo "## The family explorer, writing every set"
echo
bash "$here/output.sh" "$bin"
