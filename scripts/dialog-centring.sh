#!/usr/bin/env bash
# Starts the program N times under Xvfb with openbox and opens the same dialog (背景图片更换) in each
# run: prints where the middle of the dialog lies from the middle of the main window, in pixels.
# Usage: scripts/dialog-centring.sh PROGRAM_DIR OUT_FOLDER [N]
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/program-copy.sh" "$src" centre
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2; n=$4
    source "$3/walk.sh"
    first_start
    kill $pid; wait $pid 2>/dev/null || true
    for i in $(seq $n); do
        "$work/quillet" >/dev/null 2>&1 & pid=$!
        win=""
        for t in $(seq 100); do win=$(xdotool search --name "QuilletV1.0" 2>/dev/null | head -n1) && [ -n "$win" ] && break; sleep 0.1; done
        sleep 2.5
        click 28 10; sleep 0.5; click 60 32; sleep 1
        dlg=$(xdotool search --name "背景图片更换" | head -n1)
        eval $(xdotool getwindowgeometry --shell "$win"); mx=$X; my=$Y; mw=$WIDTH; mh=$HEIGHT
        eval $(xdotool getwindowgeometry --shell "$dlg"); dx=$X; dy=$Y; dw=$WIDTH; dh=$HEIGHT
        echo "run $i: main $mx,$my ${mw}x$mh dialog $dx,$dy ${dw}x$dh offset $(( (dx + dw/2) - (mx + mw/2) )),$(( (dy + dh/2) - (my + mh/2) ))"
        xdotool key Escape; sleep 0.3
        kill $pid; wait $pid 2>/dev/null || true
    done
'  _ "$work" "$out" "$here" "${3:-30}"
