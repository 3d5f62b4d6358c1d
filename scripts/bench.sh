#!/usr/bin/env bash
# Builds and runs the benchmarks. Usage: scripts/bench.sh [--stress] [entries] [rounds]
#   bench_ledger: the income page on a large ledger and its backup, each figure beside its floor
#   (SQLite's shell on the same file, a synced write of the same bytes) timed in turns, and again
#   with a source and a note of its own on every entry; bench_growth: the all-dates query and both
#   exports of every row at 100,000, 1,000,000 and 4,000,000 entries, repeated and unique texts;
#   bench_import: a 100,000-row statement imported; bench_textroutines: the text routines at 1 MiB;
#   bench/startup.sh: the start-up under Xvfb, the first second beside a bare Qt window.
#   --stress: the whole run with stress-ng keeping two busy processes per CPU beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --stress ]; then
    shift
    stress-ng --cpu "$(( 2 * $(nproc) ))" --quiet &
    stress=$!
    trap 'kill $stress 2>/dev/null' EXIT
    echo "under stress-ng --cpu $(( 2 * $(nproc) ))"
fi
entries=${1:-1000000}; rounds=${2:-7}
bash scripts/build.sh >/dev/null
cmake --build build --target bench_ledger bench_growth bench_import bench_textroutines
build/bench/bench_ledger "$entries" "$rounds"
build/bench/bench_ledger "$entries" "$rounds" unique
echo
echo "growth with the ledger's size"
for n in 100000 1000000 4000000; do
    for texts in repeated unique; do
        build/bench/bench_growth "$n" "$texts" | grep -v '^filled'
    done
done
build/bench/bench_import
build/bench/bench_textroutines
bash bench/startup.sh build/bin 9
