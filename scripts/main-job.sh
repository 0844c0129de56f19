#!/usr/bin/env bash
# Builds the batch program and runs it in the run folder run/ with the shipped
# JGM-3 model; the results file of the numerical integration is made there by
# the companion tool when it is missing. Then compare reads the same results
# file and writes run/residuals.csv and run/residuals.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-main -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAMUTIK_TESTS=OFF -DPRAMUTIK_BENCHMARKS=OFF
cmake --build build-main -j"$(nproc)" --target pramutik integrate compare
mkdir -p run
cp data/jgm3.dat run/jgm3.dat
if [ ! -f run/pramutik.rgp ]; then
  echo "writing run/pramutik.rgp (numerical integration, 7 days) ..."
  (cd run && ../build-main/tools/integrate/integrate --output pramutik.rgp)
fi
status=0
(cd run && ../build-main/program/pramutik) || status=$?
echo "protocol: $(pwd)/run/pramutik.prt (exit status $status)"
# The intermediate orbit against the same trajectory, from its first state and
# with a start fitted to all 7 days: per-day table, CSV and plot.
compared=0
(cd run && ../build-main/tools/compare/compare --csv residuals.csv --plot residuals.png pramutik.rgp) || compared=$?
echo "residuals: $(pwd)/run/residuals.csv, $(pwd)/run/residuals.png (exit status $compared)"
[ "$status" -ne 0 ] || status=$compared
exit $status
