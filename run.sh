#!/usr/bin/env bash
# Builds the program (Release) and starts it. With arguments, runs the
# command-line program `tessal` with them instead of the desktop program.
TESSAL_ROOT=$(cd "$(dirname "$0")" && pwd)

# The desktop program needs a display; without one, say so before spending
# minutes on a build whose window could not be shown.
if [ $# -eq 0 ] && [ "$(uname -s)" = Linux ] &&
  [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'EOF'
./run.sh: no display to show the desktop program on: neither DISPLAY nor WAYLAND_DISPLAY is set.
The desktop program needs a desktop session. Without one it can still be shown:
  QT_QPA_PLATFORM=vnc ./run.sh    then connect a VNC viewer to port 5900
  xvfb-run ./run.sh               on a virtual display (Debian package xvfb)
The command-line program does the same work without a window:
  ./run.sh --help
  ./run.sh check examples/SITE1.FLD
EOF
  exit 1
fi

source "$TESSAL_ROOT/scripts/setup.sh"

tessal_install_packages
tessal_configure "$TESSAL_ROOT/build" -DCMAKE_BUILD_TYPE=Release
tessal_build "$TESSAL_ROOT/build"

if [ $# -gt 0 ] || [ ! -x "$TESSAL_ROOT/build/src/ui/tessal-tc" ]; then
  if [ $# -eq 0 ]; then set -- --help; fi
  exec "$TESSAL_ROOT/build/src/cli/tessal" "$@"
fi
exec "$TESSAL_ROOT/build/src/ui/tessal-tc"
