# Sourced by the scripts on the real orbits of data/real-orbits: builds compare
# and integrate and sets their paths, the model, the SP3 folder, the Earth
# orientation table, a scratch folder removed on exit, and the WUM files of
# the GNSS orbits.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j6 --target compare integrate > /dev/null
compare=$(pwd)/build/tools/compare/pramutik-compare
integrate=$(pwd)/build/tools/integrate/pramutik-integrate
model=$(pwd)/data/jgm3.dat
sp3=$(pwd)/data/real-orbits/sp3
eop=$(pwd)/data/real-orbits/eop/eop.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wum=$(ls "$sp3"/WUM0MGXFIN_2019*_01D_15M_ORB.SP3 | tr '\n' ' ')
