#!/usr/bin/env bash
# Installs what is missing, builds Quillet and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
cd build
# Tests that need a real X server run under one private Xvfb.
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure --timeout 600 "$@"
