#!/usr/bin/env bash
# Fits on dense data: the main job's trajectory (test orbit 1, 70 x 70 field,
# 7 days) sampled every 60, 6 and 0.6 s (10,081, 100,801 and 1,008,001
# records), each compared plain and with both corrections; prints the fit's
# lines. A fit finds the same minimum whatever the sampling: the rms agree to
# the sum over the records (some 1e-6 of themselves), in 3 iterations.
# Arguments: the scratch folder (default a new one under /tmp, removed at the
# end) and the threads (default 6). About 1.5 minutes and 230 MB of files.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
threads=${2:-6}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$threads" --target integrate compare > /dev/null
if [ $# -ge 1 ]; then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/dense_fit.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
for step in 60 6 0.6; do
  file="$work/dense_$step.rgp"
  [ -s "$file" ] || "$repo/build/tools/integrate/pramutik-integrate" --model "$repo/data/jgm3.dat" --step "$step" --output "$file" > /dev/null
  for corrections in "" "--tesseral-correction"; do
    echo "== every $step s ${corrections:-(plain)}"
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    "$repo/build/tools/compare/pramutik-compare" --model "$repo/data/jgm3.dat" --threads "$threads" $corrections "$file" |
      grep -E '^fit: (converged|did not)|^fit of the plain' || echo "   exit status ${PIPESTATUS[0]}"
    echo "   $(( ($(date +%s%N) - start) / 1000000 )) ms"
  done
done
