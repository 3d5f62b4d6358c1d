#!/usr/bin/env bash
# Builds and runs the benchmarks. Usage: scripts/bench.sh [entries] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
cmake --build build --target bench_ledger
build/bench/bench_ledger "$@"
