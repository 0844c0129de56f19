#!/usr/bin/env bash
# compare's time and memory against the number of records: the main job's
# trajectory (test orbit 1, 70 x 70 field, 7 days) sampled every 600, 60, 6
# and 0.6 s (1,009, 10,081, 100,801 and 1,008,001 records), each compared
# with --corrections none and with the default zonal+tesseral, on one thread
# and on several; /usr/bin/time -v gives the peak resident memory, the wall,
# user and system times. Prints one line a run (bytes a record: the peak over
# the records) and the time of each run over that of the run ten times
# smaller.
# Arguments: the scratch folder (default a new one under /tmp, removed at the
# end; the trajectories, some 210 MB, are kept in a folder given and made
# again only when missing), the threads of the second runs (default 6), the
# cores to run on (default: all; for instance 3 or 3-8, by taskset), and
# another pramutik-compare (an older build) to run alternately with this
# one: each of its runs just before this build's, marked "before", and their
# reports (but for the seconds) and CSV files compared byte for byte ("DIFF"
# when they differ). About 5 minutes, of which 40 s for the densest
# trajectory; twice that with another build.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
threads=${2:-6}
cores=${3:-}
other=${4:-}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$threads" --target integrate compare > /dev/null
if [ $# -ge 1 ]; then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/compare_scaling.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
pin=()
[ -z "$cores" ] || pin=(taskset -c "$cores")
printf '%-10s %-15s %7s %9s %8s %8s %8s %7s %6s %10s %s\n' records corrections threads "peak MB" "B/rec" wall user sys ratio iterations orbits
declare -A previous
for step in 600 60 6 0.6; do
  file="$work/dense_$step.rgp"
  [ -s "$file" ] || "$repo/build/tools/integrate/pramutik-integrate" --model "$repo/data/jgm3.dat" --step "$step" \
    --output "$file" > /dev/null
  for corrections in none zonal+tesseral; do
    for n in 1 "$threads"; do
      for build in ${other:+before} now; do
        program="$repo/build/tools/compare/pramutik-compare"
        [ "$build" = now ] || program=$other
        "${pin[@]}" /usr/bin/time -v -o "$work/time.txt" "$program" \
          --model "$repo/data/jgm3.dat" --corrections "$corrections" --threads "$n" --csv "$work/residuals.csv" \
          "$file" > "$work/report.txt"
        records=$(sed -n 's/^compare: .*: \([0-9]*\) records.*/\1/p' "$work/report.txt")
        kb=$(awk '/Maximum resident/ {print $NF}' "$work/time.txt")
        wall=$(awk '/Elapsed \(wall/ {n = split($NF, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = 60 * s + p[i]; print s}' "$work/time.txt")
        user=$(awk '/User time/ {print $NF}' "$work/time.txt")
        sys=$(awk '/System time/ {print $NF}' "$work/time.txt")
        fit=$(sed -n 's/^fit: converged after \([0-9]*\) iterations (\([0-9]*\) orbits.*/\1 \2/p' "$work/report.txt")
        key="$build $corrections $n"
        ratio=-
        [ -z "${previous[$key]:-}" ] || ratio=$(awk -v a="$wall" -v b="${previous[$key]}" 'BEGIN {printf "%.1f", a / b}')
        previous[$key]=$wall
        printf '%-10s %-15s %7s %9.0f %8.0f %8.2f %8.2f %7.2f %6s %10s %s%s\n' "$records" "$corrections" "$n" \
          "$(awk -v k="$kb" 'BEGIN {print k * 1024 / 1e6}')" "$(awk -v k="$kb" -v r="$records" 'BEGIN {print k * 1024 / r}')" \
          "$wall" "$user" "$sys" "$ratio" ${fit:-"- -"} "${other:+ $build}"
        sed -E 's/[0-9]+\.[0-9]{3} s/T s/g' "$work/report.txt" > "$work/report.$build.txt"
        mv "$work/residuals.csv" "$work/residuals.$build.csv"
      done
      if [ -n "$other" ] && ! { cmp -s "$work/report.before.txt" "$work/report.now.txt" &&
                                cmp -s "$work/residuals.before.csv" "$work/residuals.now.csv"; }; then
        echo "DIFF: the reports or the CSV files of the two builds differ"
      fi
    done
  done
done
