#!/usr/bin/env bash
# Runs a command inside a desktop session of its own: weston on its headless back end with
# XWayland, and a private D-Bus session bus. The command sees WAYLAND_DISPLAY, DISPLAY (XWayland's)
# and DBUS_SESSION_BUS_ADDRESS, with QT_QPA_PLATFORM=wayland for itself.
# Usage: wayland_session.sh COMMAND [ARGS...]; exits with the command's status (77: no weston).
set -uo pipefail

if ! command -v weston >/dev/null || ! command -v Xwayland >/dev/null || ! command -v dbus-daemon >/dev/null; then
    echo "wayland_session: weston, Xwayland and dbus-daemon are needed (scripts/setup.sh installs them)" >&2
    exit 77
fi

runtime=$(mktemp -d /tmp/quillet-session.XXXXXX)
chmod 700 "$runtime"
weston_pid=""
dbus_pid=""
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$runtime"
socket=wayland-quillet
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --xwayland --idle-time=0 \
    --width=1280 --height=800 --log="$runtime/weston.log" &
weston_pid=$!
display=""
for _ in $(seq 200); do
    if [ -S "$runtime/$socket" ]; then
        display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" | head -n1)
        [ -n "$display" ] && break
    fi
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "wayland_session: weston did not come up" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi

# A bus of the session's own that knows no service folder of the machine.
bus=$(dbus-daemon --config-file="$(dirname "$0")/support/private-bus.conf" --fork --nopidfile --print-address=1 --print-pid=1) || exit 1
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
dbus_pid=$(echo "$bus" | sed -n 2p)

export WAYLAND_DISPLAY="$socket" DISPLAY="$display" XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
echo "wayland_session: weston on $WAYLAND_DISPLAY, XWayland on $DISPLAY, private session bus"
"$@"
