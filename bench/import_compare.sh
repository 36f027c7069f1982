#!/usr/bin/env bash
# `tessal import` of 1,000,000 points with the reading options beside the
# same import by an older build (the one before a change), each run pinned
# to one core and alternating with the other, so that both meet the same
# load. Prints the best and the median elapsed time of RUNS runs a job.
#   [CORE=N] bench/import_compare.sh OLD_BUILD_DIR NEW_BUILD_DIR [RUNS]
set -euo pipefail
old=${1:?usage: import_compare.sh OLD_BUILD_DIR NEW_BUILD_DIR [RUNS]}
new=${2:?usage: import_compare.sh OLD_BUILD_DIR NEW_BUILD_DIR [RUNS]}
runs=${3:-9}
work=$(mktemp -d /tmp/tessal-import-XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
"$new/bench/gen_crd" "$work/big.CRD"
# The same points with a header line and semicolons; and with northings of a
# southern UTM zone (9,00x,xxx), whose nine decimals meet the binary spacing.
{ printf 'Point;Northing;Easting;Elevation;Code\r\n'; tr ',' ';' <"$work/big.CRD"; } >"$work/semi.TXT"
awk -F, 'BEGIN { OFS = "," } { split($2, n, "."); $2 = sprintf("9%06d.%s", n[1], n[2]); print }' "$work/big.CRD" \
  >"$work/utm.CRD"

declare -A times
run() { # run KEY COMMAND...
  local key=$1
  shift
  /usr/bin/time -o "$work/time" -f "%e" taskset -c "${CORE:-1}" "$@" >/dev/null 2>&1 || true
  times[$key]="${times[$key]:-} $(tail -1 "$work/time")"
}
for _ in $(seq "$runs"); do
  run old "$old/src/cli/tessal" import "$work/big.CRD" -o "$work/out.CRD"
  run new "$new/src/cli/tessal" import "$work/big.CRD" -o "$work/out.CRD"
  run options "$new/src/cli/tessal" import --type semicolon --skip-lines 1 --keep-going "$work/semi.TXT" -o "$work/out.CRD"
  run quotes "$new/src/cli/tessal" import --quote double --quote-optional --order PNEZDX "$work/big.CRD" -o "$work/out.CRD"
  run oldutm "$old/src/cli/tessal" import "$work/utm.CRD" -o "$work/out.CRD"
  run newutm "$new/src/cli/tessal" import "$work/utm.CRD" -o "$work/out.CRD"
done
summary() { # summary KEY LABEL
  echo "${times[$1]}" | tr ' ' '\n' | grep . | sort -n |
    awk -v label="$2" '{ t[NR] = $1 } END { printf "%-62s best %.2f s  median %.2f s\n", label, t[1], t[int((NR + 1) / 2)] }'
}
summary old "old build: import (default layout)"
summary new "new build: import (default layout)"
summary options "new build: --type semicolon --skip-lines 1 --keep-going"
summary quotes "new build: --quote double --quote-optional --order PNEZDX"
summary oldutm "old build: import, northings over 2^23"
summary newutm "new build: import, northings over 2^23 (shortest texts)"
