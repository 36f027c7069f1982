#!/usr/bin/env bash
# wine-prefix.sh DIR: makes DIR a Wine folder for the Windows tests, once,
# without a display: nothing may open a window on a machine that has none.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
wine=${TESSAL_WINE:-/usr/lib/wine/wine64}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  # No Mono or Gecko installer prompts (they would want a window and the
  # network); nothing here needs them.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1
  # The registry is written when the Wine server ends.
  "${TESSAL_WINESERVER:-/usr/lib/wine/wineserver}" -w
fi
# COM9 for the tests: every open of /dev/ptmx is a new pseudo-terminal whose
# other end nobody holds, so the port opens and stays silent.
ln -sfn /dev/ptmx "$prefix/dosdevices/com9"
