#!/usr/bin/env bash
# The real orbits of data/real-orbits against the integrator: builds the
# program bench/real_orbits, runs it (about a minute on one core) and prints
# its table, the table of docs/real-orbits.md; writes the figure
# docs/real-orbits.png of |dr| against time with every force.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j6 --target real_orbits > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$(pwd)
(cd "$work" && "$source/build/bench/real_orbits" "$@")
{
  echo "set terminal pngcairo size 1280,800 font ',12'; set output '$source/docs/real-orbits.png'"
  echo "set datafile separator ','; set logscale y; set format y '10^{%T}'; set grid; set yrange [1e-4:10]"
  echo "set xlabel 'days from the first published state'; set ylabel '|dr| (km)'"
  echo 'set title "Integrated from the first published state against the published SP3 orbit\n70 x 70 JGM-3, Moon, Sun, radiation pressure, drag, solid tides; nominal Cr A/m, Cd A/m"'
  echo "set key outside right top; set rmargin 24"
  curves=""
  colours=(black '#1b9e77' '#d95f02' '#7570b3' '#e7298a' '#66a61e' '#e6ab02' '#a6761d' '#1f78b4')
  n=0
  for sat in L52:Lageos-2 L74:Sentinel-3A G01:'GPS G01' R01:'GLONASS R01' E01:'Galileo E01' \
             C01:'BeiDou C01 (GEO)' C06:'BeiDou C06 (IGSO)' C11:'BeiDou C11 (MEO)' J01:'QZSS J01'; do
    id=${sat%%:*}; name=${sat#*:}
    [ -f "$work/real_orbits_$id.csv" ] || continue
    curves+="${curves:+, }'$work/real_orbits_$id.csv' every ::1 using 1:2 with lines lw 2 lc rgb '${colours[n]}' title '$name'"
    n=$((n + 1))
  done
  echo "plot $curves"
} > "$work/plot.gp"
gnuplot "$work/plot.gp"
