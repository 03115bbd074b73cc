#!/usr/bin/env bash
# tarnwick-mpi on this one machine: 1, 2 and 4 ranks, each with its share of
# the cores as threads (no binding of a rank to one core), against tarnwick-cli
# on as many threads; medians of RUNS runs (3; 1 for the long searches).
# [RUNS=n] mpi.sh BIN-DIR [ARGS...]
set -eu
bin=$1
shift
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--digits 6 --size 4 --count)
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_btl=self,vader
cores=$(nproc)
runs=${RUNS:-3}
median() {  # median COMMAND...: the median wall time of $runs runs, in seconds
  local t=()
  for _ in $(seq "$runs"); do
    local s=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || [ $? -eq 1 ]  # 1: no set, which is a result too
    t+=("$(awk -v a="$s" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')")
  done
  printf '%s\n' "${t[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
echo "\`${args[*]}\`; $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg), medians of $runs"
echo
echo "| ranks | threads per rank | tarnwick-mpi | tarnwick-cli on as many threads | ratio |"
echo "|---|---|---|---|---|"
for np in 1 2 4; do
  threads=$((cores / np))
  m=$(median mpirun --oversubscribe --bind-to none -np $np "$bin/tarnwick-mpi" "${args[@]}" --jobs $threads)
  c=$(median "$bin/tarnwick-cli" "${args[@]}" --jobs $((np * threads)) --no-progress)
  awk -v n=$np -v t=$threads -v m="$m" -v c="$c" \
    'BEGIN { printf "| %d | %d | %.3f s | %.3f s | %.2f |\n", n, t, m, c, m / c }'
done
