#!/usr/bin/env bash
# Starts the program under a private X server and saves screenshots of the whole screen.
# Usage: scripts/screenshot.sh PROGRAM_DIR OUT_PREFIX [SECONDS...]
# One PNG is written after each listed number of seconds since start (default: 4).
set -euo pipefail
dir=$1; out=$2; shift 2
waits=("$@"); [ ${#waits[@]} -gt 0 ] || waits=(4)
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    dir=$1; out=$2; shift 2
    "$dir/quillet" & pid=$!
    start=$(date +%s)
    i=0
    for w in "$@"; do
        while [ $(( $(date +%s) - start )) -lt "$w" ]; do sleep 0.2; done
        import -window root "$out-$i.png"; i=$((i+1))
    done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
' _ "$dir" "$out" "${waits[@]}"
