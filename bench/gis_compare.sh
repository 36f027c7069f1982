#!/usr/bin/env bash
# `tessal export --format gpkg` of 1,000,000 points beside ogr2ogr writing
# the same points from a CSV file to a GeoPackage, in the same run. Each job
# runs on one core (taskset) RUNS times, alternating; the best elapsed time is
# shown with the CPU time and peak memory of that run, and the ratio.
#   [CORE=N] bench/gis_compare.sh BUILD_DIR [RUNS] [POINTS]
set -euo pipefail
build=${1:?usage: gis_compare.sh BUILD_DIR [RUNS] [POINTS]}
runs=${2:-3}
points=${3:-1000000}
tessal=$build/src/cli/tessal
work=$(mktemp -d /tmp/tessal-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
"$build/bench/gen_crd" "$work/big.CRD" "$points"
# The same points as a CSV file with a header, as ogr2ogr reads them.
{ echo "id,northing,easting,elevation,description"; tr -d '\r' <"$work/big.CRD"; } >"$work/big.csv"
echo "input: $points points, $(stat -c %s "$work/big.CRD") bytes"

declare -A bestt bestline
run() { # run NAME COMMAND...
  local name=$1 line t
  shift
  rm -f "$work"/out*.gpkg
  /usr/bin/time -o "$work/time" -f "%e %U %S %M" taskset -c "${CORE:-1}" "$@" >/dev/null 2>&1
  line=$(tail -1 "$work/time")
  t=${line%% *}
  if [ -z "${bestt[$name]:-}" ] || awk -v a="$t" -v b="${bestt[$name]}" 'BEGIN{exit !(a<b)}'; then
    bestt[$name]=$t
    bestline[$name]=$line
  fi
}
show() {
  local e u s m
  read -r e u s m <<<"${bestline[$1]}"
  printf '%-40s %6.2f s elapsed  %5.2f s CPU  %5.0f MB\n' "$1" "$e" \
    "$(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}')" "$(awk -v m="$m" 'BEGIN{print m/1024}')"
}

for _ in $(seq "$runs"); do
  run "tessal export --format gpkg" "$tessal" export --format gpkg "$work/big.CRD" -o "$work/out.gpkg"
  run "ogr2ogr CSV -> GPKG" ogr2ogr -f GPKG "$work/out2.gpkg" "$work/big.csv" -nln big \
    -oo X_POSSIBLE_NAMES=easting -oo Y_POSSIBLE_NAMES=northing -oo Z_POSSIBLE_NAMES=elevation \
    -oo KEEP_GEOM_COLUMNS=NO
done
show "tessal export --format gpkg"
show "ogr2ogr CSV -> GPKG"
awk -v a="${bestt[tessal export --format gpkg]}" -v b="${bestt[ogr2ogr CSV -> GPKG]}" \
  'BEGIN{printf "ratio tessal / ogr2ogr: %.2f (target: at most 3)\n", a/b}'
