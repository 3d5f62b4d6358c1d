#!/usr/bin/env bash
# Screenshots of the page views under Xvfb with openbox: the start offline and online (against
# scripts/vendor-server.py on 127.0.0.1), the project list in both cases and while it is being
# opened, the knowledge page, and the news box filled from the server. Usage: scripts/web-shots.sh OUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "$1" && cd "$1" && pwd)
cmake --build build --target quillet quillet_browser startpagedemo >/dev/null
source scripts/program-copy.sh build/bin webshots
xvfb-run -a -s "-screen 0 1280x800x24" bash -s "$work" "$out" <<'INNER'
set -u
work=$1; out=$2
openbox >/dev/null 2>&1 & sleep 1
python3 scripts/vendor-server.py 18941 answer & server=$!
shot() { sleep "${2:-1}"; import -window root "$out/$1.png"; }
start() {
    QUILLET_VENDOR_URL=$1 "$work/quillet" >/dev/null 2>&1 & pid=$!
    until win=$(xdotool search --onlyvisible --name '^QuilletV1.0$' | head -n1) && [ -n "$win" ]; do sleep 0.1; done
}
# The first start makes the database.
start http://127.0.0.1:9
sleep 1; dlg=$(xdotool search --name "系统初始化" | head -n1)
xdotool mousemove --window "$dlg" 70 215 click 1; sleep 1; xdotool key Return; sleep 0.5
shot web-offline-start
xdotool mousemove --window "$win" 40 40 click 1; shot web-offline-list 2
xdotool mousemove --window "$win" 120 40 click 1; shot web-knowledge
kill $pid; wait $pid 2>/dev/null
start http://127.0.0.1:18941
shot web-online-start 4
xdotool mousemove --window "$win" 40 40 click 1; shot web-online-list 5
kill $pid; wait $pid 2>/dev/null
# A server that never answers: the list shows at once that it is being opened.
python3 scripts/vendor-server.py 18942 hang & hanging=$!
start http://127.0.0.1:18942
xdotool mousemove --window "$win" 40 40 click 1; shot web-list-opening 1
kill $pid; wait $pid 2>/dev/null
kill $hanging
QUILLET_VENDOR_URL=http://127.0.0.1:18941 build/tests/startpagedemo "$PWD/build/bin/背景图片/青山.png" >/dev/null 2>&1 & pid=$!
shot web-news 5
kill $pid; wait $pid 2>/dev/null
kill $server
INNER
ls "$out"
