#!/usr/bin/env bash
# The accuracy catalogue: builds the benchmark accuracy_bench and runs every
# orbit of bench/accuracy_catalogue.txt (7 days in the 70 x 70 field and in the
# zonal field, the plain and corrected orbits from the first state and fitted),
# one orbit per thread, then writes docs/accuracy.md and docs/accuracy.png.
# Threads: the first argument, or one per hardware thread; a few minutes on 15.
set -euo pipefail
cd "$(dirname "$0")/.."
threads=${1:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(( threads < 6 ? threads : 6 ))" --target accuracy_bench
version=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD -- pramutik tools 2>/dev/null || version="$version, with changes to pramutik/ or tools/ not committed"
./build/bench/accuracy_bench --report --threads "$threads" --output docs/accuracy.md --plot docs/accuracy.png \
  --note "Code: commit $version."
