#!/usr/bin/env bash
# Builds everything and runs the whole test suite; then the same suite once
# more built with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh), and every fuzzing harness for 10 s on its committed
# corpus (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
# Line tables only (-g1): what the stops' source lines and the sanitizers'
# reports need, a quarter less compile time than full debugging information.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash scripts/sanitize.sh
bash scripts/fuzz.sh 10
