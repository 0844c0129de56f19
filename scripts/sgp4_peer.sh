#!/usr/bin/env bash
# The peer on the real orbits: SGP4 fitted to the published orbits of
# data/real-orbits as the theory is fitted there (scripts/sgp4_peer.py), beside
# the theory's own figures from pramutik-compare (every force, the radiation
# and for the low orbit the drag parameter estimated, as the last rows of
# scripts/real_orbits_theory.sh). Prints the Markdown tables of
# docs/real-orbits.md ("the peer: SGP4 fitted to the same orbits"); some 45 s
# on 9 processes. A benchmark: not part of the build or of the test suite.
# Needs the Debian packages python3-sgp4 python3-erfa python3-scipy
# python3-numpy (for the Python 3 that has them: python3 on PATH or
# /usr/bin/python3).
#   scripts/sgp4_peer.sh [--jobs N] [--bstar auto|fit|hold] [SATELLITE ...]
set -euo pipefail
cd "$(dirname "$0")/.."
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" > /dev/null && "$candidate" -c 'import sgp4.api, erfa, scipy.optimize, numpy' 2> /dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "sgp4_peer.sh: no Python 3 with sgp4, erfa, scipy and numpy (Debian: apt-get install python3-sgp4 python3-erfa python3-scipy python3-numpy)" >&2
  exit 2
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j6 --target compare > /dev/null
exec "$python" scripts/sgp4_peer.py --compare "$(pwd)/build/tools/compare/pramutik-compare" --no-lunisolar --jobs 9 "$@"
