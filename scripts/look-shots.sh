#!/usr/bin/env bash
# Screenshots of what a user sees beyond the pages themselves, under Xvfb with openbox: the focus
# line of the strip and the page view, the welcome
# page over a chosen picture (星夜) with the news from a stand-in vendor server, the help's search,
# the file chooser under a plain C.UTF-8 session, and the chart with twelve six-digit months (at the
# default width, maximised and at the narrowest).
# Usage: scripts/look-shots.sh PROGRAM_DIR OUT_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd); out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/program-copy.sh" "$src" look
python3 "$here/vendor-server.py" 18943 answer >/dev/null 2>&1 & server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QUILLET_VENDOR_URL=http://127.0.0.1:18943
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    work=$1; out=$2
    source "$3/walk.sh"
    first_start
    # The keyboard on the welcome page: Tab from the first toolbar button reaches the strip beside
    # the toolbar, then the page itself; each shows its focus line.
    xdotool windowactivate --sync "$win"; sleep 0.5
    xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Tab Tab Tab; shot 00-focus-on-the-strip 1
    xdotool key Tab; shot 00-focus-on-the-page 1
    # Twelve months of six-digit sums, the current one last.
    db="$work/syslib/funlib.mdb"
    values=""
    for m in 11 10 9 8 7 6 5 4 3 2 1 0; do
        values="$values(\"问卷调查\",$((439225699 + 10007310 * (11 - m))),\"$(date -d "$(date +%Y-%m-15) -$m month" +%Y-%m)-03\",\"\"),"
    done
    sqlite3 "$db" "INSERT INTO mycount(fin,fm,fda,dem) VALUES ${values%,};"
    # The picture chosen in its dialog, with the keyboard: the path, then Enter saves.
    click 28 10; sleep 0.5; click 60 32; sleep 1
    cp "$work/背景图片/星夜.png" "$work/starry.png"
    xdotool type --delay 20 "$work/starry.png"; xdotool key Return; sleep 1; xdotool key Return; sleep 0.5
    # The chooser of that dialog, in a C.UTF-8 session.
    click 28 10; sleep 0.5; click 60 32; sleep 1
    bg=$(xdotool search --name "背景图片更换" | head -n1)
    xdotool mousemove --window "$bg" 380 65 click 1; shot 01-chooser-c-utf8 2
    xdotool key Escape; sleep 0.5; xdotool key Escape; sleep 0.5
    # The chart of twelve six-digit months.
    click $((79*3+40)) 45; sleep 1; click 330 85; shot 02-chart-six-digits 1
    wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz; sleep 1; shot 03-chart-six-digits-maximised 1
    wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz; sleep 1
    # At the narrowest width the window allows: every month keeps its label.
    xdotool windowsize "$win" 560 640; sleep 1; shot 03-chart-six-digits-narrow 1
    xdotool windowsize "$win" 865 560; sleep 1
    # The help, searched for 背景.
    click 90 10; sleep 0.5; click 120 55; sleep 2
    help=$(xdotool search --name "使用帮助" | head -n1)
    xdotool mousemove --window "$help" 140 14 click 1; sleep 0.5
    xdotool mousemove --window "$help" 100 48 click 1; xdotool type --delay 30 "背景"; xdotool key Return
    shot 04-help-search 1
    xdotool key Escape; sleep 0.5
    xdotool search --name "使用帮助" >/dev/null && echo "the help did not close on Esc" >&2
    kill $pid; wait $pid 2>/dev/null; rm -f "/tmp/$QUILLET_INSTANCE"
    # Started again: the welcome page over 星夜, and the news once the requests end.
    "$work/quillet" >/dev/null 2>&1 & pid=$!
    sleep 4; win=$(xdotool search --name "QuilletV1.0" | head -n1)
    shot 05-welcome-starry-news 3
    kill $pid; wait $pid 2>/dev/null
' _ "$work" "$out" "$here"
ls "$out"
