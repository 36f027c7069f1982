#!/usr/bin/env bash
# wine-files.sh TESSAL_EXE WINEPREFIX FIXTURES
# The Windows tessal.exe under Wine on what Wine shows it of the Linux file
# system: a FIFO and /dev/zero (as Z:\dev\zero) are refused as input at
# once, a FIFO as output too, and a symbolic link is written through (the
# file it points to replaced, the link kept), as on Linux. Wine shows such
# a link as an ordinary file; the program finds the file by its final name.
set -euo pipefail
tessal=$1 prefix=$2 fixtures=$3
wine=${TESSAL_WINE:-/usr/lib/wine/wine64}
# No debugger on a crash: it can turn the crash into exit status 0.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/tessal-wine-files-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "wine-files: $*" >&2
  [ -f "$work/run.log" ] && { echo "--- output"; cat "$work/run.log"; } >&2
  exit 1
}

# Runs tessal.exe ARGS in the work folder, at most 30 s (an endless input
# would otherwise hang here); its status is in $status, its output in
# run.log.
run() {
  status=0
  (cd "$work" && timeout 30 "$wine" "$tessal" "$@") >"$work/run.log" 2>&1 || status=$?
}

cp "$fixtures/crd_site.CRD" "$work/SITE.CRD"
mkfifo "$work/fifo.FLD"
not_regular="cannot read the file: Not a regular file (a device, a pipe or a socket)"
for input in fifo.FLD 'Z:\dev\zero'; do
  run check --kind fld "$input"
  [ "$status" -eq 2 ] || fail "check $input: exit status $status, not 2"
  grep -qF "$input: $not_regular" "$work/run.log" || fail "check $input: not refused as not a regular file"
done
echo "input under Wine: a FIFO and /dev/zero refused at once"

run sort alpha SITE.CRD -o fifo.FLD
[ "$status" -eq 1 ] || fail "sort -o fifo.FLD: exit status $status, not 1"
[ -p "$work/fifo.FLD" ] || fail "the FIFO was replaced"

printf 'OLD,1,2\r\n' >"$work/real.CRD"
ln -s real.CRD "$work/link.CRD"
run sort alpha SITE.CRD -o link.CRD
[ "$status" -eq 0 ] || fail "sort -o link.CRD: exit status $status"
[ -L "$work/link.CRD" ] || fail "the link was replaced by a file"
run sort alpha SITE.CRD
cmp -s "$work/run.log" "$work/real.CRD" || fail "the file the link points to does not hold the sorted points"
echo "output under Wine: a FIFO refused, a symbolic link written through"
