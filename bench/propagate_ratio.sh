#!/usr/bin/env bash
# propagate against the batch program, measured alternately in one run on one
# pinned core: the batch run on a 10-day two-centre results file (14,401
# records), and propagate writing 100,801 states (7 days every 6 s) of test
# orbit 1's shape to CSV with both corrections on the fast path, the tesseral
# series summed at every state (direct) and from its dense output (dense).
# Prints the median wall time of each and the ratios to the batch run.
# Usage: bash bench/propagate_ratio.sh BUILD_DIR [CORE] [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
core=${2:-3}
rounds=${3:-7}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/data/jgm3.dat" "$work/"
cd "$work"
"$build/tools/integrate/pramutik-integrate" --model jgm3.dat --field two-centre --days 10 --output pramutik.rgp > /dev/null
seconds() { # the wall time of the command, s
  local a b
  a=$(date +%s.%N)
  taskset -c "$core" "$@" > /dev/null
  b=$(date +%s.%N)
  awk -v a="$a" -v b="$b" 'BEGIN {print b - a}'
}
batch=() direct=() dense=()
for ((k = 0; k < rounds; ++k)); do
  batch+=("$(seconds "$build/program/pramutik")")
  for sum in direct dense; do
    t=$(seconds "$build/tools/propagate/pramutik-propagate" --model jgm3.dat --kepler 7000 0.001 50 30 40 50 --days 7 \
        --step 6 --corrections zonal+tesseral --precision fast --tesseral-sum "$sum" --csv "$sum.csv")
    if [ "$sum" = direct ]; then direct+=("$t"); else dense+=("$t"); fi
  done
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
b=$(median "${batch[@]}") d=$(median "${direct[@]}") e=$(median "${dense[@]}")
printf 'batch run (14,401 records)        %.3f s\n' "$b"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }
printf 'propagate, direct sum             %.3f s  (%.2f times the batch run)\n' "$d" "$(ratio "$d" "$b")"
printf 'propagate, dense output           %.3f s  (%.2f times the batch run)\n' "$e" "$(ratio "$e" "$b")"
