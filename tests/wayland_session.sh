#!/usr/bin/env bash
# Runs a command inside a desktop session of its own: weston with XWayland, and a private D-Bus
# session bus. The command sees WAYLAND_DISPLAY, DISPLAY (XWayland's) and DBUS_SESSION_BUS_ADDRESS,
# with QT_QPA_PLATFORM=wayland for itself.
# Weston runs on its headless back end, which has no seat: no keyboard, so nothing can take it. With
# --seat it runs instead as a window of an Xvfb server of the session's own, which gives it a seat
# with a keyboard and a pointer: weston then gives the keyboard to each new window as a desktop does,
# and a window that should not have taken it can be seen to.
# Usage: wayland_session.sh [--seat] COMMAND [ARGS...]; exits with the command's status (77: a piece
# missing).
set -uo pipefail

seat=""
if [ "${1:-}" = "--seat" ]; then
    seat=1
    shift
fi
for tool in weston Xwayland dbus-daemon ${seat:+Xvfb}; do
    if ! command -v "$tool" >/dev/null; then
        echo "wayland_session: $tool is needed (scripts/setup.sh installs it)" >&2
        exit 77
    fi
done

runtime=$(mktemp -d /tmp/quillet-session.XXXXXX)
chmod 700 "$runtime"
weston_pid=""
xvfb_pid=""
dbus_pid=""
cleanup() {
    # Weston first, and gone, before the X server it draws on.
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

backend=(--backend=headless-backend.so)
if [ -n "$seat" ]; then
    source "$(dirname "$0")/start_xvfb.sh"
    start_xvfb "$runtime" || exit 1
    backend=(--backend=x11-backend.so --use-pixman)
    export QUILLET_SEAT_DISPLAY="$xvfb_display"
fi

export XDG_RUNTIME_DIR="$runtime"
socket=wayland-quillet
DISPLAY="${QUILLET_SEAT_DISPLAY:-}" weston "${backend[@]}" --socket="$socket" --xwayland --idle-time=0 \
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
echo "wayland_session: weston${seat:+ with a seat} on $WAYLAND_DISPLAY, XWayland on $DISPLAY, private session bus"
"$@"
