#!/usr/bin/env bash
# wine-transfers.sh T48SIM TESSAL_EXE WINEPREFIX FIXTURES
# One send and one receive of the Windows tessal.exe under Wine against the
# calculator simulator: Wine opens COM5 as whatever $WINEPREFIX/dosdevices/com5
# links to, here the simulator's pseudo-terminal. What crosses the line and
# what is written must be byte for byte what the Linux program gives; and a
# received file that cannot be written where asked is kept.
set -euo pipefail
t48sim=$1 tessal=$2 prefix=$3 fixtures=$4
wine=${TESSAL_WINE:-/usr/lib/wine/wine64}
# No debugger on a crash: it can turn the crash into exit status 0.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d "${TMPDIR:-/tmp}/tessal-wine-XXXXXX")
sim=
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -f "$prefix/dosdevices/com5"
  [ -n "${TESSAL_KEEP_WORK:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "wine-transfers: $*" >&2
  for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; } >&2; done
  exit 1
}

# Starts the simulator with ARGS on a new pseudo-terminal and links COM5 to it.
start_calculator() {
  : >"$work/sim.out"
  "$t48sim" --pty --timeout 60 "$@" >"$work/sim.out" 2>"$work/sim.log" &
  sim=$!
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.1
  done
  local device
  device=$(head -n 1 "$work/sim.out")
  [ -n "$device" ] || fail "the simulator gave no device"
  ln -sfn "$device" "$prefix/dosdevices/com5"
}

finish_calculator() {
  wait "$sim" || fail "the simulator did not complete its dialogue"
  sim=
}

mkdir -p "$work/pc" "$work/calc" "$work/calc-in" "$work/in"
cp "$fixtures/xfer_site.FLD" "$work/pc/SITE.FLD"
cp "$fixtures/xfer_site_back.FLD" "$work/calc/SITE.FLD"

# Send: a path with a backslash, so the name sent must be cut at it.
start_calculator --receive "$work/calc-in"
(cd "$work" && "$wine" "$tessal" send --port COM5 'pc\SITE.FLD') >"$work/send.log" 2>&1 ||
  fail "tessal.exe send failed"
finish_calculator
grep -q "Transfer Complete!" "$work/send.log" || fail "send did not say Transfer Complete!"
# (The simulator keeps the packets one per line, with its own line ends.)
cmp -s <(tr -d '\r' <"$fixtures/xfer_site_sent.packets") <(tr -d '\r' <"$work/calc-in/SITE.FLD.packets") ||
  fail "the packets sent differ from xfer_site_sent.packets"
cmp -s "$fixtures/xfer_site_back.FLD" "$work/calc-in/SITE.FLD" ||
  fail "the calculator's copy differs from xfer_site_back.FLD"
echo "send under Wine: SITE.FLD sent through COM5, packets as on Linux"

# Receive: the file written must have CR LF line ends, never CR CR LF.
start_calculator --send "$work/calc/SITE.FLD"
(cd "$work" && "$wine" "$tessal" receive --port COM5 --dir in) >"$work/receive.log" 2>&1 ||
  fail "tessal.exe receive failed"
finish_calculator
cmp -s "$fixtures/xfer_site_back.FLD" "$work/in/SITE.FLD" ||
  fail "the received SITE.FLD differs from xfer_site_back.FLD"
echo "receive under Wine: SITE.FLD received through COM5, byte for byte"

# Receive into a folder that is gone once the transfer has begun (it was
# there when the receive checked it): the calculator is done with the file,
# so it is kept in the desktop program's data folder, the roaming AppData,
# and the message names the path.
kept_folder=$(find "$prefix/drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public | head -n 1)/AppData/Roaming/Ambergate/TessalTC/received
rm -rf "$kept_folder"
mkdir "$work/gone"
start_calculator --send "$work/calc/SITE.FLD"
kill -STOP "$sim"
(cd "$work" && exec "$wine" "$tessal" receive --port COM5 --dir gone) >"$work/keep.log" 2>&1 &
receiver=$!
for _ in $(seq 300); do
  grep -q "Attempting Communication" "$work/keep.log" && break
  sleep 0.1
done
rmdir "$work/gone"
kill -CONT "$sim"
status=0
wait "$receiver" || status=$?
finish_calculator
[ "$status" -eq 1 ] || fail "the receive into a vanished folder ended with $status, not 1"
grep -qF 'gone\SITE.FLD: cannot write the received file: ' "$work/keep.log" ||
  fail "the failed write is not named"
grep -qE '^The received file is kept as C:\\users\\[^\\]+\\AppData\\Roaming\\Ambergate\\TessalTC\\received\\SITE\.FLD\.' \
  "$work/keep.log" || fail "the kept file's path is not named"
cmp -s "$fixtures/xfer_site_back.FLD" "$kept_folder/SITE.FLD" ||
  fail "the kept SITE.FLD differs from xfer_site_back.FLD"
rm -rf "$kept_folder"
echo "receive under Wine: a file that cannot be written where asked is kept in the data folder"
