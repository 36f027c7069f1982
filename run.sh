#!/usr/bin/env bash
# Builds the program (Release) and starts it. With arguments, runs the
# command-line program `tessal` with them instead of the desktop program.
TESSAL_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TESSAL_ROOT/scripts/setup.sh"

tessal_install_packages
tessal_configure "$TESSAL_ROOT/build" -DCMAKE_BUILD_TYPE=Release
tessal_build "$TESSAL_ROOT/build"

if [ $# -gt 0 ] || [ ! -x "$TESSAL_ROOT/build/src/ui/tessal-tc" ]; then
  if [ $# -eq 0 ]; then set -- --help; fi
  exec "$TESSAL_ROOT/build/src/cli/tessal" "$@"
fi
exec "$TESSAL_ROOT/build/src/ui/tessal-tc"
