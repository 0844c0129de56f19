#!/usr/bin/env bash
# The theory on the real orbits of data/real-orbits: pramutik-compare on each
# published orbit (SP3, Earth orientation of data/real-orbits/eop/eop.txt),
# from the first state, fitted over the first day (and predicting the rest of
# the span) and fitted over the whole span, with the gravity corrections alone
# (zonal+tesseral), with the Moon and the Sun, and with every force and the
# radiation (and for the low orbit the drag) parameter estimated; then the
# twin: pramutik-integrate from the same first state with the same forces and
# nominal parameters, and the theory against the twin from the first state
# (the theory's own error, without the force models' error). Prints the
# Markdown tables of docs/real-orbits.md ("the theory on the real orbits");
# some 100 s.
#   scripts/real_orbits_theory.sh [SATELLITE ...]   (default: every orbit)
# shellcheck source=scripts/real_orbits_setup.sh
source "$(dirname "$0")/real_orbits_setup.sh"

# name | satellite | files | forces beside moon+sun | parameters (compare and integrate) | estimate
cases=(
  "Lageos-2|L52|$sp3/ilrsa.orb.lageos2.180804.v70.sp3|srp|--srp-area-mass 0.000789|srp"
  "Sentinel-3A|L74|$sp3/ssas3a20.b18358.e19003.DG_.sp3|srp+drag|--srp-area-mass 0.013 --drag-area-mass 0.022 --density-scale 0.3 --bulge-exponent 6|srp,drag"
  "GPS G01|G01|$wum|srp|--srp-area-mass 0.013|srp"
  "GLONASS R01|R01|$wum|srp|--srp-area-mass 0.013|srp"
  "Galileo E01|E01|$wum|srp|--srp-area-mass 0.013|srp"
  "BeiDou C01 (GEO)|C01|$wum|srp|--srp-area-mass 0.013|srp"
  "BeiDou C06 (IGSO)|C06|$wum|srp|--srp-area-mass 0.013|srp"
  "BeiDou C11 (MEO)|C11|$wum|srp|--srp-area-mass 0.013|srp"
  "QZSS J01|J01|$wum|srp|--srp-area-mass 0.013|srp"
)

# The figures of one compare run: max |dr| from the first state, the fit's rms,
# max |dr| fitted over the fit span's days and after it, the estimated
# parameters; "-" for what is not there.
figures() { # report fit-days
  awk -v fd="$2" '
    /^fit: converged/ { for (i = 1; i <= NF; ++i) if ($i == "rms") rms = sprintf("%.3g", $(i + 1)) }
    /^fit: did not converge/ { rms = "no fit" }
    /^fit: Cr A\/m =/ { par = par sprintf("Cr A/m %.4g (sigma %.1e)", $5, $11) ", " }
    /^fit: Cd A\/m =/ { par = par sprintf("Cd A/m %.4g (sigma %.1e)", $5, $11) ", " }
    /^fit: .* not estimated/ { par = par $2 " " $3 " refused, " }
    $1 ~ /^[0-9]+$/ && NF >= 11 { d = $1; if ($2 > first) first = $2;
                                   if (fd == 0 || d <= fd) { if ($7 > inside) inside = $7 } else if ($7 > after) after = $7 }
    END { sub(/, $/, "", par); printf "%.3g|%.3g|%.3g|%s|%s\n", first, inside, after == "" ? -1 : after, rms, par == "" ? "-" : par }'  "$1"
}

run() { # files satellite fit-days corrections-and-options...
  local files=$1 sat=$2 fd=$3; shift 3
  local fitopt=()
  [ "$fd" = 0 ] || fitopt=(--fit-days "$fd")
  # shellcheck disable=SC2086
  "$compare" --model "$model" --satellite "$sat" --eop "$eop" "${fitopt[@]}" "$@" $files > "$work/report.txt" 2>&1 || true
  figures "$work/report.txt" "$fd"
}

echo "| orbit | corrections | from the first state, max | fitted over day 1: day 1 max / the rest max | fitted over the span: rms / max | estimated |"
echo "|---|---|---|---|---|---|"
twins=()
for c in "${cases[@]}"; do
  IFS='|' read -r name sat files extra params estimate <<< "$c"
  if [ $# -gt 0 ] && [[ " $* " != *" $sat "* ]]; then continue; fi
  for corr in "zonal+tesseral" "zonal+tesseral+moon+sun" "zonal+tesseral+moon+sun+$extra"; do
    opts=(--corrections "$corr")
    label=$corr
    if [ "$corr" != "zonal+tesseral" ] && [ "$corr" != "zonal+tesseral+moon+sun" ]; then
      # shellcheck disable=SC2206
      opts+=($params --estimate "$estimate")
      label="$corr, $estimate estimated"
    fi
    IFS='|' read -r first d1 rest _ _ <<< "$(run "$files" "$sat" 1 "${opts[@]}")"
    IFS='|' read -r _ spanmax _ rms par <<< "$(run "$files" "$sat" 0 "${opts[@]}")"
    echo "| $name | $label | $first | $d1 / $rest | $rms / $spanmax | $par |"
  done
  # The twin: the integrator from the first published state with the same
  # forces and nominal parameters; the theory against it from its first state.
  fromopts=()
  for f in $files; do fromopts+=(--from "$f"); done
  days=7
  [ "$sat" = L74 ] && days=5
  # shellcheck disable=SC2086
  if "$integrate" --model "$model" "${fromopts[@]}" --satellite "$sat" --eop "$eop" --step 900 --days "$days" \
       --forces "moon,sun,${extra/+/,}" $params --output "$work/twin.rgp" --oem "$work/twin.oem" > /dev/null 2>&1; then
    # shellcheck disable=SC2086
    "$compare" --model "$model" --eop "$eop" --corrections "zonal+tesseral+moon+sun+$extra" $params \
      "$work/twin.oem" > "$work/twin.txt" 2>&1 || true
    IFS='|' read -r tfirst _ _ trms tpar <<< "$(figures "$work/twin.txt" 0)"
    "$compare" --model "$model" --eop "$eop" --corrections "zonal+tesseral" "$work/twin.oem" > "$work/twin0.txt" 2>&1 || true
    IFS='|' read -r gfirst _ _ _ _ <<< "$(figures "$work/twin0.txt" 0)"
    twins+=("| $name | moon+sun+$extra, $days days | $gfirst | $tfirst |")
  else
    twins+=("| $name | the integration failed | - | - |")
  fi
done
echo
echo "| twin (integrate, same forces, nominal parameters) | forces, span | theory without the forces: from the first state, max | with them: from the first state, max |"
echo "|---|---|---|---|"
printf '%s\n' "${twins[@]}"
