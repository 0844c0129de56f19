#!/usr/bin/env bash
# Where the theory's own error against the real-orbit twins comes from
# (docs/real-orbits.md, "where the twins' error comes from"). For each orbit
# of data/real-orbits named below, twins by pramutik-integrate from the first
# published state (Earth orientation of data/real-orbits/eop/eop.txt, every
# 900 s), each against pramutik-compare from the twin's first state:
#   - the 70 x 70 field alone, against the theory zonal+tesseral (the gravity
#     theory's own error);
#   - the 70 x 70 field with each force alone and with all of them, against
#     the theory with that correction; the force's part is the difference of
#     the residual vectors (R, T, N) with and without the force;
#   - the zonal field J2..J6 alone and with all the forces, against the zonal
#     theory of degree 6 without and with them (no tesseral terms);
#   - the forces' effect on the twin (max |x_forces - x_field|), the first
#     order's floor 0.5 max |delta x|^2 / a, and the twins' own coupling of
#     the forces with the tesseral terms (the effect in the 70 x 70 field
#     against that in J2..J6), which a correction made with the zonal Phi
#     leaves out.
# Prints one Markdown row per orbit (km, largest |dr| over the span); some
# 2 minutes.
#   scripts/twins_error_budget.sh [SATELLITE ...]   (default: every orbit)
# shellcheck source=scripts/real_orbits_setup.sh
source "$(dirname "$0")/real_orbits_setup.sh"

# name | satellite | files | forces | days
cases=(
  "Lageos-2|L52|$sp3/ilrsa.orb.lageos2.180804.v70.sp3|moon sun srp|7"
  "Sentinel-3A|L74|$sp3/ssas3a20.b18358.e19003.DG_.sp3|moon sun srp drag|5"
  "GLONASS R01|R01|$wum|moon sun srp|7"
  "BeiDou C01 (GEO)|C01|$wum|moon sun srp|7"
  "BeiDou C06 (IGSO)|C06|$wum|moon sun srp|7"
  "QZSS J01|J01|$wum|moon sun srp|7"
)

# The parameters of a list of forces (nominal, as scripts/real_orbits_theory.sh).
parameters() { # satellite forces...
  local sat=$1; shift
  local p=()
  for f in "$@"; do
    case $f in
      srp) [ "$sat" = L52 ] && p+=(--srp-area-mass 0.000789) || p+=(--srp-area-mass 0.013) ;;
      drag) p+=(--drag-area-mass 0.022 --density-scale 0.3 --bulge-exponent 6) ;;
    esac
  done
  echo "${p[@]}"
}

# The twin: integrate from the first state; $1 the output, $2 the field
# options, the rest the forces (none for the field alone).
twin() { # out field-options forces...
  local out=$1 field=$2; shift 2
  local forces=none
  [ $# -eq 0 ] || forces=$(IFS=,; echo "$*")
  # shellcheck disable=SC2086
  "$integrate" --model "$model" "${fromopts[@]}" --satellite "$sat" --eop "$eop" --step 900 --days "$days" \
    $field --forces "$forces" $(parameters "$sat" "$@") --output "$work/x.rgp" --oem "$out" > /dev/null
}

# The theory against a twin: writes the residuals' CSV $1.csv; $2 the
# corrections' base (zonal+tesseral or zonal), $3 compare's degree option, the
# rest the forces.
theory() { # twin base degree-options forces...
  local oem=$1 base=$2 degree=$3; shift 3
  local corr=$base
  for f in "$@"; do corr="$corr+$f"; done
  # shellcheck disable=SC2086
  "$compare" --model "$model" --eop "$eop" $degree --corrections "$corr" $(parameters "$sat" "$@") \
    --csv "$oem.csv" "$oem" > /dev/null 2>&1
}

# Largest |dr| of a residuals' CSV, or of the difference of two (R, T, N).
largest() { # csv [csv]
  if [ $# -eq 1 ]; then
    awk -F, 'NR > 1 { if ($3 > m) m = $3 } END { printf "%.3g", m }' "$1"
  else
    paste -d, "$1" "$2" | awk -F, 'NR > 1 { d = sqrt(($4 - $14)^2 + ($5 - $15)^2 + ($6 - $16)^2); if (d > m) m = d }
                                   END { printf "%.3g", m }'
  fi
}

# The coupling of the forces with the tesseral terms in the twins: the
# forces' effect in the 70 x 70 field against that in the zonal field J2..J6.
coupling() { # all field zonal-all zonal-field
  paste <(grep -E '^[0-9]{4}-' "$1") <(grep -E '^[0-9]{4}-' "$2") <(grep -E '^[0-9]{4}-' "$3") <(grep -E '^[0-9]{4}-' "$4") |
    awk '{ d = 0; for (k = 2; k <= 4; ++k) d += (($k - $(k + 7)) - ($(k + 14) - $(k + 21)))^2; if (d > m) m = d }
         END { printf "%.3g", sqrt(m) }'
}

# The forces' effect on the twin and the floor 0.5 max |dx|^2/a (a from the
# first state's energy).
effect() { # with without
  paste <(grep -E '^[0-9]{4}-' "$1") <(grep -E '^[0-9]{4}-' "$2") |
    awk 'NR == 1 { r = sqrt($9^2 + $10^2 + $11^2); v2 = $12^2 + $13^2 + $14^2; a = 1 / (2 / r - v2 / 398600.4415) }
         { d = sqrt(($2 - $9)^2 + ($3 - $10)^2 + ($4 - $11)^2); if (d > m) m = d }
         END { printf "%.3g|%.2g", m, 0.5 * m * m / a }'
}

echo "| orbit | forces, days | effect | 0.5 dx^2/a | (a) 70x70 field alone | (b) moon's part | sun's part | srp's part | drag's part | all forces: total | their part | (c) J2..J6 field alone | J2..J6 with the forces: total | their part | the twins' coupling |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for c in "${cases[@]}"; do
  IFS='|' read -r name sat files forcelist days <<< "$c"
  if [ $# -gt 0 ] && [[ " $* " != *" $sat "* ]]; then continue; fi
  # shellcheck disable=SC2206
  forces=($forcelist)
  fromopts=()
  for f in $files; do fromopts+=(--from "$f"); done
  full="--field full"
  zonal="--field zonal --degree 6"
  twin "$work/g.oem" "$full"
  theory "$work/g.oem" zonal+tesseral ""
  twin "$work/all.oem" "$full" "${forces[@]}"
  theory "$work/all.oem" zonal+tesseral "" "${forces[@]}"
  row="| $name | ${forcelist// /+}, $days | $(effect "$work/all.oem" "$work/g.oem" | sed 's/|/ | /') | $(largest "$work/g.oem.csv")"
  for f in moon sun srp drag; do
    if [[ " $forcelist " == *" $f "* ]]; then
      twin "$work/$f.oem" "$full" "$f"
      theory "$work/$f.oem" zonal+tesseral "" "$f"
      row="$row | $(largest "$work/$f.oem.csv" "$work/g.oem.csv")"
    else
      row="$row | -"
    fi
  done
  row="$row | $(largest "$work/all.oem.csv") | $(largest "$work/all.oem.csv" "$work/g.oem.csv")"
  twin "$work/zg.oem" "$zonal"
  theory "$work/zg.oem" zonal "--degree 6"
  twin "$work/zall.oem" "$zonal" "${forces[@]}"
  theory "$work/zall.oem" zonal "--degree 6" "${forces[@]}"
  row="$row | $(largest "$work/zg.oem.csv") | $(largest "$work/zall.oem.csv") | $(largest "$work/zall.oem.csv" "$work/zg.oem.csv") | $(coupling "$work/all.oem" "$work/g.oem" "$work/zall.oem" "$work/zg.oem") |"
  echo "$row"
done
