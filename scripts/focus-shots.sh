#!/usr/bin/env bash
# Screenshots of a reminder that comes while the user types into another program, which keeps the
# keyboard: on Wayland (weston, nested in Xvfb, with no notification service) the program's popup in
# the corner of its own window; on X11 with openbox, the popup without a notification service, and
# the desktop's notice with one (dunst, when it is installed: nothing is installed here). Each shot's
# log line says whether the other program kept the keyboard.
# Usage: scripts/focus-shots.sh OUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "$1" && cd "$1" && pwd)
cmake --build build --target notifierdemo focusholder >/dev/null
export QUILLET_SHOTS_OUT="$out"

# The reminder comes three seconds after the program's window shows; the other program starts after
# one second and is given the keyboard.
reminder_while_typing() { # NAME ACTIVATE_COMMAND...
    local name=$1; shift
    local held; held=$(mktemp)
    build/tests/notifierdemo reminder & local demo=$!
    sleep 1
    build/tests/focusholder >"$held" & local holder=$!
    sleep 1
    "$@" || true
    sleep 4
    # On Wayland the screen is the X server weston draws on.
    DISPLAY="${QUILLET_SEAT_DISPLAY:-$DISPLAY}" import -window root "$QUILLET_SHOTS_OUT/$name.png"
    echo "$name: the other program said: $(tr '\n' ' ' <"$held")"
    kill "$demo" "$holder"; wait "$demo" "$holder" 2>/dev/null || true
    rm -f "$held"
}
export -f reminder_while_typing

# Wayland: weston with a seat; it gives the keyboard to each new window by itself.
bash tests/wayland_session.sh --seat bash -c 'reminder_while_typing reminder-wayland-popup true'

# X11 with openbox, on a private bus: first with nothing answering for notices, then with dunst.
bash tests/x11_session.sh bash -c '
    activate() { xdotool search --sync --name "focus holder" windowactivate; }
    reminder_while_typing reminder-x11-popup activate
    if command -v dunst >/dev/null; then
        dunst >/dev/null 2>&1 & daemon=$!
        sleep 1
        reminder_while_typing reminder-x11-desktop-notice activate
        kill $daemon
    else
        echo "reminder-x11-desktop-notice: no notification daemon installed, no shot"
    fi'
ls "$out"
