#!/usr/bin/env bash
# End-to-end timings of the coordinate commands on a generated file of
# 1,000,000 points, beside general text tools doing the same jobs. Each job
# runs on one core (taskset) RUNS times; the best elapsed time is shown with
# the CPU time and peak memory of that run.
#   [CORE=N] bench/coords_compare.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: coords_compare.sh BUILD_DIR [RUNS]}
runs=${2:-3}
tessal=$build/src/cli/tessal
work=$(mktemp -d /tmp/tessal-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
"$build/bench/gen_crd" "$work/big.CRD"
size=$(stat -c %s "$work/big.CRD")
echo "input: $size bytes"

best() { # best NAME COMMAND...
  local name=$1 line bestline="" bestt=999
  shift
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f "%e %U %S %M" taskset -c "${CORE:-1}" "$@" >/dev/null 2>/dev/null || true
    line=$(tail -1 "$work/time")
    local t=${line%% *}
    if awk -v a="$t" -v b="$bestt" 'BEGIN{exit !(a<b)}'; then bestt=$t; bestline=$line; fi
  done
  read -r e u s m <<<"$bestline"
  printf '%-44s %6.2f s elapsed  %5.2f s CPU  %5.0f MB (%.1fx file)\n' "$name" "$e" \
    "$(awk -v u="$u" -v s="$s" 'BEGIN{print u+s}')" "$(awk -v m="$m" 'BEGIN{print m/1024}')" \
    "$(awk -v m="$m" -v f="$size" 'BEGIN{print m*1024/f}')"
}

best "tessal import (to .CRD)" "$tessal" import "$work/big.CRD" -o "$work/out.CRD"
best "tessal export --type fixed" "$tessal" export --type fixed "$work/big.CRD" -o "$work/out.TXT"
best "tessal export --order NEZPD --prec 4,4" "$tessal" export --order NEZPD --prec 4,4 "$work/big.CRD" -o "$work/out.TXT"
best "tessal sort alpha" "$tessal" sort alpha "$work/big.CRD" -o "$work/out.CRD"
best "tessal export --type fixed (standard output)" "$tessal" export --type fixed "$work/big.CRD"
best "the same from standard input" sh -c '"$0" export --type fixed - <"$1"' "$tessal" "$work/big.CRD"

best "awk: fixed width" awk -F, '{ printf "%-12s%16.9f%16.9f%12s%-20s\r\n", $1, $2, $3, ($4 == "" ? "" : sprintf("%.9f", $4)), $5 }' "$work/big.CRD"
best "awk: NEZPD, 4 decimals" awk -F, '{ printf "%.4f,%.4f,%s,%s,%s\r\n", $2, $3, ($4 == "" ? "" : sprintf("%.4f", $4)), $1, $5 }' "$work/big.CRD"
cat >"$work/convert.py" <<'PY'
import csv, sys
with open(sys.argv[1], newline="") as src, open("/dev/stdout", "w", newline="") as dst:
    out = csv.writer(dst, lineterminator="\r\n")
    for row in csv.reader(src):
        if not row:
            continue
        p, n, e, z, d = (row + [""] * 5)[:5]
        out.writerow(["%.4f" % float(n), "%.4f" % float(e), "%.4f" % float(z) if z else "", p, d])
PY
if command -v python3 >/dev/null; then
  best "python3 csv: NEZPD, 4 decimals" python3 "$work/convert.py" "$work/big.CRD"
fi
if command -v ogr2ogr >/dev/null; then
  best "ogr2ogr: CSV to CSV" ogr2ogr -f CSV "$work/ogr.csv" "$work/big.CRD"
fi
best "coreutils sort -t, -k1,1 (one thread)" sort --parallel=1 -S 1G -t, -k1,1 "$work/big.CRD"
