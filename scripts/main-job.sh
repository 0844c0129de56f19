#!/usr/bin/env bash
# Builds the batch program and runs it in the run folder run/ with the shipped
# JGM-3 model; the results file of the numerical integration is made there by
# the companion tool when it is missing. Then pramutik-compare reads the same results
# file and writes run/residuals.csv and run/residuals.png, once more with the
# zonal correction (run/residuals_zonal.csv and run/residuals_zonal.png) and with
# the zonal and tesseral corrections (run/residuals_tesseral.csv, .png, and the
# three orbits side by side), pramutik-study runs a 4 x 4 grid of orbits with the plain
# orbit (run/study.csv, run/study.png), with the zonal correction
# (run/study_zonal.*) and with both corrections (run/study_zonal_tesseral.*),
# and pramutik-propagate predicts the week from the start fitted over its first day
# (run/propagated.csv, run/propagated.oem).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-main -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRAMUTIK_TESTS=OFF -DPRAMUTIK_BENCHMARKS=OFF
cmake --build build-main -j"$(nproc)" --target pramutik integrate compare study propagate
mkdir -p run
cp data/jgm3.dat run/jgm3.dat
if [ ! -f run/pramutik.rgp ]; then
  echo "writing run/pramutik.rgp (numerical integration, 7 days) ..."
  (cd run && ../build-main/tools/integrate/pramutik-integrate --output pramutik.rgp)
fi
status=0
(cd run && ../build-main/program/pramutik) || status=$?
echo "protocol: $(pwd)/run/pramutik.prt (exit status $status)"
# The intermediate orbit against the same trajectory, from its first state and
# with a start fitted to all 7 days: per-day table, CSV and plot.
compared=0
(cd run && ../build-main/tools/compare/pramutik-compare --corrections none --csv residuals.csv --plot residuals.png pramutik.rgp) || compared=$?
echo "residuals: $(pwd)/run/residuals.csv, $(pwd)/run/residuals.png (exit status $compared)"
[ "$status" -ne 0 ] || status=$compared
# The same with the first-order correction for the zonal harmonics beyond the two
# centres: the per-day table shows the corrected orbit beside the plain one.
zonal=0
(cd run && ../build-main/tools/compare/pramutik-compare --corrections zonal --csv residuals_zonal.csv \
  --plot residuals_zonal.png pramutik.rgp) || zonal=$?
echo "zonally corrected residuals: $(pwd)/run/residuals_zonal.csv, $(pwd)/run/residuals_zonal.png (exit status $zonal)"
[ "$status" -ne 0 ] || status=$zonal
# With the tesseral correction on top (the Greenwich angle from the results
# file's preamble): the table of the plain, zonal and fully corrected orbits side
# by side, each from the first state and fitted.
tesseral=0
(cd run && ../build-main/tools/compare/pramutik-compare --side-by-side --csv residuals_tesseral.csv \
  --plot residuals_tesseral.png pramutik.rgp) || tesseral=$?
echo "fully corrected residuals: $(pwd)/run/residuals_tesseral.csv, $(pwd)/run/residuals_tesseral.png (exit status $tesseral)"
[ "$status" -ne 0 ] || status=$tesseral
# The theory's accuracy over a small grid: altitude of pericentre 300 to 2000 km
# by inclination 10 to 170 deg, e = 0.001, 70 x 70 field, 1 day, fitted.
studied=0
rm -f run/study.csv
(cd run && ../build-main/tools/study/pramutik-study --hp 300:2000:4 --i 10:170:4 --corrections none --out study.csv --map study.png) || studied=$?
echo "study: $(pwd)/run/study.csv, $(pwd)/run/study.png (exit status $studied)"
[ "$status" -ne 0 ] || status=$studied
for corrections in zonal zonal+tesseral; do
  name=study_${corrections/+/_}
  rm -f "run/$name.csv"
  studied=0
  (cd run && ../build-main/tools/study/pramutik-study --hp 300:2000:4 --i 10:170:4 --corrections "$corrections" \
    --out "$name.csv" --map "$name.png") || studied=$?
  echo "study with --corrections $corrections: $(pwd)/run/$name.csv, $(pwd)/run/$name.png (exit status $studied)"
  [ "$status" -ne 0 ] || status=$studied
done
propagated=0
(cd run && ../build-main/tools/propagate/pramutik-propagate --from pramutik.rgp --fit-days 1 --days 7 \
  --csv propagated.csv --oem propagated.oem) || propagated=$?
echo "propagated from the start fitted over day 1: $(pwd)/run/propagated.csv, $(pwd)/run/propagated.oem (exit status $propagated)"
[ "$status" -ne 0 ] || status=$propagated
exit $status
