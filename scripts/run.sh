#!/usr/bin/env bash
# Installs what is missing, builds Quillet and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; starting under a virtual X server" >&2
    # No desktop session there either: the passwords' key goes to the key file, not a keyring prompt
    # nobody could see.
    QUILLET_SECRET_STORE="${QUILLET_SECRET_STORE:-off}" exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/quillet
fi
exec build/bin/quillet
