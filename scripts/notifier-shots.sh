#!/usr/bin/env bash
# Screenshots of the popup notifier under Xvfb with openbox: each style at its default place, and
# one popup at each of the four places. Usage: scripts/notifier-shots.sh OUT_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "$1" && cd "$1" && pwd)
cmake --build build --target notifierdemo >/dev/null
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    out=$1
    openbox >/dev/null 2>&1 & sleep 1
    for what in styles positions; do
        build/tests/notifierdemo $what & pid=$!
        sleep 3
        import -window root "$out/notifier-$what.png"
        kill $pid; wait $pid 2>/dev/null
    done
' _ "$out"
ls "$out"
