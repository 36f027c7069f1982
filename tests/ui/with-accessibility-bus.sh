#!/bin/sh
# Runs a test program on a virtual X display with a session bus and the
# accessibility bus of a desktop session, so that Qt's screen-reader bridge
# is active: what the editor tells a screen reader can be heard only then.
# Usage: with-accessibility-bus.sh LAUNCHER PROGRAM [ARGUMENTS...]
#
# -noreset: the bus launcher connects to the display to announce the bus and
# leaves again; the X server, its last client gone, would reset, and the
# test program connecting just then finds no display (seen on a busy or
# one-core machine).
launcher=$1
shift
exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" dbus-run-session -- sh -c '
  launcher=$1
  shift
  "$launcher" --launch-immediately &
  bus=$!
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
  status=$?
  kill "$bus" 2>/dev/null
  exit $status
' sh "$launcher" "$@"
