#!/usr/bin/env bash
# Runs a command on a virtual screen of its own (Xvfb on a display it picks itself) inside a
# private D-Bus session, and ends the screen afterwards:
#   virtual_screen.sh COMMAND [ARGUMENTS...]
# Ends with the command's status.
set -u
screen_work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$screen_work"
}
trap cleanup EXIT

# Xvfb names the display on the descriptor.
exec 3>"$screen_work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$screen_work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$screen_work/display" ] && break; sleep 0.1; done
[ -s "$screen_work/display" ] || { echo "Xvfb startet nicht:" >&2; cat "$screen_work/xvfb.log" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$screen_work/display")"
unset QT_QPA_PLATFORM SESSION_MANAGER
dbus-run-session -- "$@"
