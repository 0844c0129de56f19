#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs each for SECONDS seconds
# (default 30) on its committed corpus in tests/fuzz/corpus/, JOBS of them at a
# time (default: the number of processors, at most 2). New inputs go to a
# scratch corpus in build-fuzz/, so the committed one stays as it is. A
# finding (crash, sanitizer report, timeout, an undocumented stop or exit)
# fails the script and leaves the input in build-fuzz/findings/.
#   bash scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(number_readers model_readers results_file modelconv integrate_options
  compare_results_reader compare_oem_reader calendar_times eop_tables sp3_reader study_orbits study_resume study_summary study_merge)
jobs=${JOBS:-$(( $(nproc) < 2 ? $(nproc) : 2 ))}
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fnon-call-exceptions"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=None -DPRAMUTIK_FUZZ=ON -DPRAMUTIK_TESTS=OFF \
  -DPRAMUTIK_BENCHMARKS=OFF -DPRAMUTIK_PYTHON=OFF "-DCMAKE_CXX_FLAGS=$flags" > /dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/findings build-fuzz/logs
run_one() {
  local h=$1
  local work=build-fuzz/corpus/$h
  mkdir -p "$work"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
    "build-fuzz/tests/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$h-" \
    "$work" "tests/fuzz/corpus/$h" > "build-fuzz/logs/$h.log" 2>&1
}
export -f run_one
export seconds
status=0
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=$?
for h in "${harnesses[@]}"; do
  log=build-fuzz/logs/$h.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "fuzz_$h: ${execs:-?} executions, ${cov:-cov: ?}"
  if grep -q -E 'ERROR: libFuzzer|ERROR: AddressSanitizer|runtime error:|SUMMARY: |fuzz: ' "$log"; then
    echo "fuzz_$h: FINDING, see $log" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
exit $status
