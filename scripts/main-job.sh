#!/usr/bin/env bash
# Builds the batch program and runs it in the run folder run/ with the shipped
# JGM-3 model; the results file of the numerical integration is made there by
# the companion tool when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-main -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAMUTIK_TESTS=OFF -DPRAMUTIK_BENCHMARKS=OFF
cmake --build build-main -j"$(nproc)" --target pramutik integrate
mkdir -p run
cp data/jgm3.dat run/jgm3.dat
if [ ! -f run/pramutik.rgp ]; then
  echo "writing run/pramutik.rgp (numerical integration, 7 days) ..."
  (cd run && ../build-main/tools/integrate/integrate --output pramutik.rgp)
fi
status=0
(cd run && ../build-main/program/pramutik) || status=$?
echo "protocol: $(pwd)/run/pramutik.prt (exit status $status)"
exit $status
