#!/usr/bin/env bash
# Builds the text routines' fuzz target with clang and runs it. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/setup.sh
need=()
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/corpus
# -timeout: an input that takes longer than 10 s counts as a routine that does not end.
build-fuzz/fuzz_textroutines build-fuzz/corpus -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1
