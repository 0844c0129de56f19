#!/usr/bin/env bash
# Builds the test suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (GCC, -O1, no benchmarks, no Python module) into
# build-asan/ and runs it: any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=None -DPRAMUTIK_BENCHMARKS=OFF -DPRAMUTIK_PYTHON=OFF -DPRAMUTIK_SLURM_TEST=OFF \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" > /dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
