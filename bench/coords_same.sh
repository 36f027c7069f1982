#!/usr/bin/env bash
# Runs the coordinate commands of two builds on the same inputs and compares
# everything they give back, byte for byte: standard output, standard error,
# the exit status and the file written with -o. The inputs are a generated
# file of POINTS points (default 1,000,000) with its fixed-width, space,
# semicolon and ten-column forms, a copy of it with every line's
# coordinates equal (ties in every sort), the examples and the test
# fixtures; each command runs on each input, reading from a file and from
# standard input, so the bad lines, repeated ids and header hints of the
# small files are compared as well as the figures of the large one.
#   bench/coords_same.sh OLD_BUILD_DIR NEW_BUILD_DIR [POINTS]
# Prints each difference and the count of cases; exits 1 on any difference.
set -uo pipefail
old=${1:?usage: coords_same.sh OLD_BUILD_DIR NEW_BUILD_DIR [POINTS]}
new=${2:?usage: coords_same.sh OLD_BUILD_DIR NEW_BUILD_DIR [POINTS]}
points=${3:-1000000}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/tessal-same-XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

mkdir -p "$work/in"
"$new/bench/gen_crd" "$work/in/big.CRD" "$points"
"$new/bench/gen_crd" "$work/in/bigspace.TXT" "$((points / 10))" space
"$old/src/cli/tessal" export --type fixed "$work/in/big.CRD" -o "$work/in/bigfixed.TXT" 2>/dev/null
{ printf 'Point;Northing;Easting;Elevation;Code\r\n'; tr ',' ';' <"$work/in/big.CRD"; } >"$work/in/bigsemi.TXT"
awk -F, 'BEGIN { OFS = "," } NR == 1 { print "Point,Code,Layer,Northing,Easting,Elevation,Description,Date,Surveyor,Quality\r" }
  { sub(/\r$/, "", $5); print $1, "C" NR % 7, "L1", $2, $3, $4, $5, "2024-05-0" NR % 9, "JS", "Q" NR % 3 "\r" }' \
  "$work/in/big.CRD" >"$work/in/big10.csv"
# Ties: every point at the same place, ids repeating.
awk -F, 'BEGIN { OFS = "," } { $1 = "T" NR % 5000; $2 = "100.5"; $3 = "200.25"; print }' "$work/in/big.CRD" \
  | head -n "$((points / 10))" >"$work/in/ties.CRD"
cp "$root"/examples/* "$root"/tests/fixtures/* "$work/in/"

# Command lines, with IN for the input and OUT for an output file.
commands=(
  "import IN -o OUT"
  "import IN"
  "import --type fixed IN -o OUT"
  "import --type fixed IN"
  "import --type space IN -o OUT"
  "import --type space --null NULL IN -o OUT"
  "import --type space --order PNEZD --keep-going IN -o OUT"
  "import --type semicolon --skip-lines 1 --keep-going IN -o OUT"
  "import --type semicolon IN"
  "import --skip-lines 1 --order PXXNEZDXXX IN -o OUT"
  "import --skip-lines 1 --order PXXNEZDXXX IN"
  "import --quote double --quote-optional --order PNEZDX IN -o OUT"
  "import --quote single IN -o OUT"
  "import --order NEZD --number-from 1000 IN -o OUT"
  "import --keep-going IN -o OUT"
  "import --keep-going IN"
  "import --type tab IN -o OUT"
  "import --detect IN"
  "export IN -o OUT"
  "export IN"
  "export --type fixed IN -o OUT"
  "export --type fixed IN"
  "export --order NEZPD --prec 4,4 IN -o OUT"
  "export --order NEZPD --prec 4,4 IN"
  "export --type space --quote single --null NULL --prec 3,2 IN -o OUT"
  "export --quote double --quote-optional IN -o OUT"
  "export --keep-zeros --eol lf --prec 3,1 IN -o OUT"
  "export --type fixed --widths 4,10,10,6,5 --prec 2,1 --order PINEZDI IN -o OUT"
  "export --order PDZEN --type semicolon IN -o OUT"
  "sort alpha IN -o OUT"
  "sort alpha IN"
  "sort natural IN -o OUT"
  "sort natural IN"
  "sort reverse IN -o OUT"
  "sort closest --point P2 IN -o OUT"
  "sort closest --point 100 IN -o OUT"
  "sort closest --point T7 IN -o OUT"
  "sort closest --point NOSUCH IN -o OUT"
  "inverse IN P1 P2"
  "inverse IN 100 101"
  "inverse IN T1 T2"
  "transform --base P1 --north 100 --east 200 --scale 1.5 --rotate 10.3020 IN -o OUT"
  "transform --base 100 --north 10 --east 20 --elev 5 IN -o OUT"
  "transform --base 100 --azimuth 45 --from 100 --to 101 IN"
  "transform --base T1 --scale 2 IN -o OUT"
)

cases=0
differ=0
run() { # run BUILD TAG STDIN COMMAND
  local build=$1 tag=$2 stdin=$3 cmd=$4
  # One output name for both builds, as messages name it.
  local out="$work/run/OUT.TXT"
  rm -f "$out" "$work/run/$tag.out"
  cmd=${cmd//OUT/$out}
  # shellcheck disable=SC2086
  if [ "$stdin" = "-" ]; then
    "$build/src/cli/tessal" ${cmd//IN/-} <"$in" >"$work/run/$tag.stdout" 2>"$work/run/$tag.stderr"
  else
    "$build/src/cli/tessal" ${cmd//IN/$in} </dev/null >"$work/run/$tag.stdout" 2>"$work/run/$tag.stderr"
  fi
  echo "$?" >"$work/run/$tag.status"
  if [ -e "$out" ]; then mv "$out" "$work/run/$tag.out"; else echo "(no output file)" >"$work/run/$tag.out"; fi
}
mkdir -p "$work/run"
for in in "$work"/in/*; do
  name=$(basename "$in")
  for cmd in "${commands[@]}"; do
    for stdin in file -; do
      # The large files read from standard input only in a few commands.
      case "$name:$stdin:$cmd" in
        big*:-:import\ IN\ -o\ OUT | big*:-:export\ --type\ fixed\ IN | big*:-:sort\ alpha\ IN\ -o\ OUT) ;;
        big*:-:*) continue ;;
      esac
      run "$old" old "$stdin" "$cmd"
      run "$new" new "$stdin" "$cmd"
      cases=$((cases + 1))
      for part in stdout stderr status out; do
        if ! cmp -s "$work/run/old.$part" "$work/run/new.$part"; then
          differ=$((differ + 1))
          echo "DIFFERENT $part: $name ($stdin): tessal $cmd"
          diff <(head -c 2000 "$work/run/old.$part") <(head -c 2000 "$work/run/new.$part") | head -8
        fi
      done
    done
  done
done
echo "$cases cases, $differ differences"
[ "$differ" -eq 0 ]
