#!/usr/bin/env bash
# The coordinate commands beside general tools doing the same jobs, on a
# generated file of 1,000,000 points (55 MB): mawk and Python csv scripts,
# coreutils sort with its default threads, and `cat IN > OUT` as the floor;
# beside it the fixed-width output copied with dd and flushed to disk, the
# floor of an export that is flushed before its rename, as ours are.
# Every command runs pinned to the same cores (CORES, default two of them),
# RUNS times, each run of ours alternating with a run of each peer of its
# job, so that both meet the same load; the output goes to a file either
# way (ours through -o, replacing the file of the run before, flushed to
# disk; the peers through a redirection, not flushed; the two exports of
# ours also through a redirection, as cat writes). Prints for each
# command the best and the median elapsed time, its peak memory, and for
# each job the ratios peer / ours of the best and of the medians.
#   [CORES=2,3] bench/coords_peers.sh BUILD_DIR [RUNS] [POINTS]
set -euo pipefail
build=${1:?usage: coords_peers.sh BUILD_DIR [RUNS] [POINTS]}
runs=${2:-5}
points=${3:-1000000}
cores=${CORES:-2,3}
tessal=$build/src/cli/tessal
work=$(mktemp -d /tmp/tessal-peers-XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

in=$work/big.CRD
"$build/bench/gen_crd" "$in" "$points"
"$tessal" export --type fixed "$in" -o "$work/fixed.TXT" 2>/dev/null
awk -F, 'BEGIN { OFS = "," } NR == 1 { print "Point,Code,Layer,Northing,Easting,Elevation,Description,Date,Surveyor,Quality\r" }
  { sub(/\r$/, "", $5); print $1, "C" NR % 7, "L1", $2, $3, $4, $5, "2024-05-0" NR % 9, "JS", "Q" NR % 3 "\r" }' \
  "$in" >"$work/ten.csv"
size=$(stat -c %s "$in")
echo "input: $size bytes, $points points; cores $cores; $runs runs"

# The peers' scripts: each does the job ours does, numbers as ours writes
# them (fixed width: every decimal; delimited: no trailing zeros).
cat >"$work/fixed.awk" <<'AWK'
BEGIN { FS = ","; RS = "\r?\n" }
{ printf "%-12s%16.9f%16.9f%12s%-20s\r\n", $1, $2, $3, ($4 == "" ? "" : sprintf("%.9f", $4)), $5 }
AWK
cat >"$work/nezpd.awk" <<'AWK'
BEGIN { FS = ","; RS = "\r?\n" }
function nf(x,  s) { s = sprintf("%.4f", x); sub(/0+$/, "", s); sub(/\.$/, "", s); return s }
{ printf "%s,%s,%s,%s,%s\r\n", nf($2), nf($3), ($4 == "" ? "" : nf($4)), $1, $5 }
AWK
cat >"$work/readfixed.awk" <<'AWK'
BEGIN { RS = "\r?\n" }
function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
function nf(x,  s) { s = sprintf("%.9f", x); sub(/0+$/, "", s); sub(/\.$/, "", s); return s }
{
  z = trim(substr($0, 45, 12))
  printf "%s,%s,%s,%s,%s\r\n", trim(substr($0, 1, 12)), nf(substr($0, 13, 16)), nf(substr($0, 29, 16)),
         (z == "" ? "" : nf(z)), trim(substr($0, 57, 20))
}
AWK
cat >"$work/readten.awk" <<'AWK'
BEGIN { FS = ","; RS = "\r?\n" }
function nf(x,  s) { s = sprintf("%.9f", x); sub(/0+$/, "", s); sub(/\.$/, "", s); return s }
NR > 1 { printf "%s,%s,%s,%s,%s\r\n", $1, nf($4), nf($5), ($6 == "" ? "" : nf($6)), $7 }
AWK
cat >"$work/fixed.py" <<'PY'
import csv, sys
with open(sys.argv[1], newline="") as src, open("/dev/stdout", "w", newline="") as dst:
    write = dst.write
    for row in csv.reader(src):
        if not row:
            continue
        p, n, e, z, d = (row + [""] * 5)[:5]
        write("%-12s%16.9f%16.9f%12s%-20s\r\n" % (p, float(n), float(e), "%.9f" % float(z) if z else "", d))
PY
cat >"$work/nezpd.py" <<'PY'
import csv, sys
def nf(x):
    s = "%.4f" % float(x)
    return s.rstrip("0").rstrip(".")
with open(sys.argv[1], newline="") as src, open("/dev/stdout", "w", newline="") as dst:
    out = csv.writer(dst, lineterminator="\r\n")
    for row in csv.reader(src):
        if not row:
            continue
        p, n, e, z, d = (row + [""] * 5)[:5]
        out.writerow([nf(n), nf(e), nf(z) if z else "", p, d])
PY

# Each peer's output is first compared with ours (coreutils sort orders
# ties and whole lines its own way, and writes the lines as they are).
same() { # same LABEL OURS_COMMAND... -- PEER_COMMAND...
  local label=$1
  shift
  local ours=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  "${ours[@]}" >"$work/ours.out" 2>/dev/null || true
  "$@" >"$work/peer.out" 2>/dev/null || true
  if cmp -s "$work/ours.out" "$work/peer.out"; then echo "  same output: $label"; else echo "  DIFFERENT output: $label"; fi
}
echo "Peers against ours:"
same "mawk fixed width" "$tessal" export --type fixed "$in" -- mawk -f "$work/fixed.awk" "$in"
same "python fixed width" "$tessal" export --type fixed "$in" -- python3 "$work/fixed.py" "$in"
same "mawk NEZPD" "$tessal" export --order NEZPD --prec 4,4 "$in" -- mawk -f "$work/nezpd.awk" "$in"
same "python NEZPD" "$tessal" export --order NEZPD --prec 4,4 "$in" -- python3 "$work/nezpd.py" "$in"
same "mawk import fixed width" "$tessal" import --type fixed "$work/fixed.TXT" -- mawk -f "$work/readfixed.awk" "$work/fixed.TXT"
same "mawk import ten columns" "$tessal" import --skip-lines 1 --order PXXNEZDXXX "$work/ten.csv" -- \
  mawk -f "$work/readten.awk" "$work/ten.csv"

declare -A times memory
mkdir "$work/out"
# run KEY COMMAND... : one timed run, standard output into a file. Every
# command writes files of its own ($work/out/KEY.*: its standard output and its
# -o file), and they are removed before the clock starts, for ours and the
# peers alike: on a file system that discards freed blocks at once (this
# machine's ext4 is mounted with `discard`), freeing a 50 MB file makes the
# process wait, and a run must not pay for the file another command wrote;
# nor for another's data still going to disk (hence the `sync`).
run() {
  local key=$1
  shift
  local start end
  rm -f "$work/out/$key".*
  sync
  start=$(date +%s%N)
  /usr/bin/time -o "$work/mem" -f "%M" taskset -c "$cores" "$@" >"$work/out/$key.stdout" 2>/dev/null || true
  end=$(date +%s%N)
  times[$key]="${times[$key]:-} $(((end - start) / 1000))"
  memory[$key]=$(tail -1 "$work/mem")
}
best() { echo "${times[$1]}" | tr ' ' '\n' | grep . | sort -n | head -1; }
median() { echo "${times[$1]}" | tr ' ' '\n' | grep . | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
seconds() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'; }
show() { # show KEY LABEL
  printf '  %-58s best %s s  median %s s  %4d MB (%.1fx input)\n' "$2" "$(seconds "$(best "$1")")" \
    "$(seconds "$(median "$1")")" "$((memory[$1] / 1024))" "$(awk -v m="${memory[$1]}" -v f="$size" 'BEGIN { print m * 1024 / f }')"
}
ratio() { # ratio PEER OURS LABEL
  printf '  %-58s %5.2fx best, %5.2fx median\n' "$3" "$(awk -v a="$(best "$1")" -v b="$(best "$2")" 'BEGIN { print a / b }')" \
    "$(awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN { print a / b }')"
}

for _ in $(seq "$runs"); do
  run cat cat "$in"
  # The disk's floor for an export written with -o: the fixed-width output
  # copied and flushed to disk, as ours flushes it before the rename.
  run flushed dd if="$work/fixed.TXT" of="$work/out/flushed.TXT" bs=4M conv=fsync status=none
  run fixed "$tessal" export --type fixed "$in" -o "$work/out/fixed.TXT"
  run fixed_awk mawk -f "$work/fixed.awk" "$in"
  run fixed_py python3 "$work/fixed.py" "$in"
  run fixed_stdout "$tessal" export --type fixed "$in"
  run nezpd "$tessal" export --order NEZPD --prec 4,4 "$in" -o "$work/out/nezpd.TXT"
  run nezpd_awk mawk -f "$work/nezpd.awk" "$in"
  run nezpd_py python3 "$work/nezpd.py" "$in"
  run nezpd_stdout "$tessal" export --order NEZPD --prec 4,4 "$in"
  run sort "$tessal" sort alpha "$in" -o "$work/out/sort.CRD"
  run sort_core sort -t, -k1,1 "$in"
  run natural "$tessal" sort natural "$in" -o "$work/out/natural.CRD"
  run import_fixed "$tessal" import --type fixed "$work/fixed.TXT" -o "$work/out/import_fixed.CRD"
  run import_fixed_awk mawk -f "$work/readfixed.awk" "$work/fixed.TXT"
  run import_ten "$tessal" import --skip-lines 1 --order PXXNEZDXXX "$work/ten.csv" -o "$work/out/import_ten.CRD"
  run import_ten_awk mawk -f "$work/readten.awk" "$work/ten.csv"
  run import "$tessal" import "$in" -o "$work/out/import.CRD"
  run closest "$tessal" sort closest --point P77 "$in" -o "$work/out/closest.CRD"
  run transform "$tessal" transform --base P1 --north 100 --east 200 --rotate 10 "$in" -o "$work/out/transform.CRD"
done

echo "Commands:"
show cat "cat IN > OUT"
show flushed "dd of the fixed-width output, flushed (the disk)"
show fixed "tessal export --type fixed -o"
show fixed_stdout "tessal export --type fixed > OUT"
show fixed_awk "mawk: fixed width"
show fixed_py "python3 csv: fixed width"
show nezpd "tessal export --order NEZPD --prec 4,4 -o"
show nezpd_stdout "tessal export --order NEZPD --prec 4,4 > OUT"
show nezpd_awk "mawk: NEZPD, 4 decimals"
show nezpd_py "python3 csv: NEZPD, 4 decimals"
show sort "tessal sort alpha -o"
show sort_core "sort -t, -k1,1 (default threads)"
show natural "tessal sort natural -o"
show import_fixed "tessal import --type fixed -o"
show import_fixed_awk "mawk: fixed width to .CRD"
show import_ten "tessal import --skip-lines 1 --order PXXNEZDXXX -o"
show import_ten_awk "mawk: ten columns with a header to .CRD"
show import "tessal import -o"
show closest "tessal sort closest -o"
show transform "tessal transform -o"
echo "Ratios (peer / ours):"
faster() { # the faster of two peers, by best time
  if [ "$(best "$1")" -le "$(best "$2")" ]; then echo "$1"; else echo "$2"; fi
}
ratio "$(faster fixed_awk fixed_py)" fixed "fixed width: best of mawk and python / ours"
ratio cat fixed "fixed width: cat / ours (1/6 = 0.17 is the target)"
ratio flushed fixed "fixed width: its output flushed by dd / ours"
ratio cat fixed_stdout "fixed width, ours > OUT as cat writes: cat / ours"
ratio "$(faster nezpd_awk nezpd_py)" nezpd "NEZPD 4 decimals: best of mawk and python / ours"
ratio cat nezpd "NEZPD 4 decimals: cat / ours"
ratio cat nezpd_stdout "NEZPD 4 decimals, ours > OUT as cat writes: cat / ours"
ratio sort_core sort "sort: coreutils / ours"
ratio sort natural "sort: alpha / natural (1/1.5 = 0.67 is the target)"
ratio import_fixed_awk import_fixed "import fixed width: mawk / ours"
ratio import_ten_awk import_ten "import ten columns: mawk / ours"
