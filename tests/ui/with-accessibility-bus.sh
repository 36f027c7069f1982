#!/bin/sh
# Runs a test program on a virtual X display with a session bus and the
# accessibility bus of a desktop session, so that Qt's screen-reader bridge
# is active: what the editor tells a screen reader can be heard only then.
# Usage: with-accessibility-bus.sh LAUNCHER PROGRAM [ARGUMENTS...]
#
# The X server picks a free display itself and names it once it accepts
# connections (-displayfd). Choosing the number first, as xvfb-run -a does,
# races with another virtual display starting at the same moment (another
# test run on the machine), and the program then finds no display or one it
# may not use. Only local connections are taken, so no cookie is needed.
launcher=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
read -r display <"$dir/display"
if [ -z "$display" ]; then
  cat "$dir/xvfb.log" >&2
  echo "with-accessibility-bus.sh: the virtual display did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
env -u XAUTHORITY DISPLAY=":$display" dbus-run-session -- sh -c '
  launcher=$1
  shift
  "$launcher" --launch-immediately &
  bus=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
  status=$?
  kill "$bus" 2>/dev/null
  exit $status
' sh "$launcher" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
