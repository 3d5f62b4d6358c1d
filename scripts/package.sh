#!/usr/bin/env bash
# Builds Quillet's .deb package into build/ and checks it with lintian.
# Install it with: sudo apt install ./build/quillet_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
rm -f build/quillet_*.deb
(cd build && cpack -G DEB)
lintian --fail-on error build/quillet_*.deb
ls build/quillet_*.deb
