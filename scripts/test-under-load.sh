#!/usr/bin/env bash
# Runs every test with the machine busy, as CI machines often are: the suite under CTest with two
# tests at a time, beside two busy processes per CPU (stress-ng), several times in a row; stops at
# the first run that fails. Usage: scripts/test-under-load.sh [runs] (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
bash scripts/build.sh
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
load=$(( $(nproc) * 2 ))
for run in $(seq "$runs"); do
    stress-ng --cpu "$load" --timeout 3600s >/dev/null 2>&1 &
    stress=$!
    echo "test-under-load: run $run of $runs beside stress-ng --cpu $load (load $(cut -d' ' -f1-3 /proc/loadavg))"
    status=0
    (cd build && xvfb-run -a -s "-screen 0 1280x800x24" ctest -j2 --output-on-failure --timeout 600) || status=$?
    kill "$stress" 2>/dev/null || true
    wait "$stress" 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        echo "test-under-load: run $run failed"
        exit "$status"
    fi
done
echo "test-under-load: $runs runs passed"
