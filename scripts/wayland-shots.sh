#!/usr/bin/env bash
# Screenshots of the program in a Wayland session: weston (nested in Xvfb, with XWayland) showing
# the program natively (QT_QPA_PLATFORM=wayland): the splash, its set-up dialog at the first start, the main
# window, and a message box; then as it starts when the user chose nothing (through XWayland).
# Usage: scripts/wayland-shots.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/program-copy.sh" "$src" wayland
xvfb-run -a -s "-screen 0 1300x840x24" bash -c '
    set -u
    work=$1; out=$2
    export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 "$XDG_RUNTIME_DIR"
    printf "[shell]\npanel-position=none\nbackground-color=0xff5a7d9a\n" > "$XDG_RUNTIME_DIR/weston.ini"
    weston --backend=x11-backend.so --config="$XDG_RUNTIME_DIR/weston.ini" --socket=wayland-shots --xwayland \
        --width=1280 --height=800 --idle-time=0 --log="$XDG_RUNTIME_DIR/weston.log" & weston=$!
    trap "kill -9 $weston 2>/dev/null" EXIT
    sleep 3
    export WAYLAND_DISPLAY=wayland-shots
    x11=$(sed -n "s/.*xserver listening on display \(:[0-9]*\).*/\1/p" "$XDG_RUNTIME_DIR/weston.log" | head -n1)
    key() { xdotool key --clearmodifiers "$@"; sleep 1; }
    shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; }

    QT_QPA_PLATFORM=wayland "$work/quillet" > "$out/wayland-native.log" 2>&1 & pid=$!
    shot wayland-00-splash 1
    shot wayland-01-first-start 5
    key Tab; key space; key Return
    shot wayland-02-main-window 3
    # A message box: the last button of the toolbar, 升级软件, asks the vendor (not reachable here).
    for _ in 1 2 3 4 5 6 7 8; do xdotool key Tab; sleep 0.2; done
    key space
    shot wayland-03-message-box 4
    key Return
    kill $pid; wait $pid 2>/dev/null || true

    # The user chose nothing: through XWayland.
    DISPLAY=$x11 "$work/quillet" > "$out/wayland-xwayland.log" 2>&1 & pid=$!
    shot wayland-04-through-xwayland 6
    kill $pid; wait $pid 2>/dev/null || true
    kill $weston
' _ "$work" "$out"
echo "screenshots in $out"
