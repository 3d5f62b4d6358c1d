#!/usr/bin/env bash
# Runs a command inside an X11 desktop of its own: an Xvfb server, the openbox window manager (which
# gives and takes the keyboard focus as a desktop does), and a private D-Bus session bus without
# service folders. The command sees DISPLAY and DBUS_SESSION_BUS_ADDRESS, with QT_QPA_PLATFORM=xcb.
# Usage: x11_session.sh COMMAND [ARGS...]; exits with the command's status (77: a piece missing).
set -uo pipefail

for tool in Xvfb openbox dbus-daemon xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "x11_session: $tool is needed (scripts/setup.sh installs it)" >&2
        exit 77
    fi
done

runtime=$(mktemp -d /tmp/quillet-x11.XXXXXX)
xvfb_pid=""
wm_pid=""
dbus_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

source "$(dirname "$0")/start_xvfb.sh"
start_xvfb "$runtime" || exit 1
export DISPLAY="$xvfb_display"

bus=$(dbus-daemon --config-file="$(dirname "$0")/support/private-bus.conf" --fork --nopidfile --print-address=1 --print-pid=1) || exit 1
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
dbus_pid=$(echo "$bus" | sed -n 2p)

openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is there once it has claimed the screen.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done

export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
echo "x11_session: Xvfb on $DISPLAY with openbox, private session bus"
"$@"
