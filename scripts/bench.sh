#!/usr/bin/env bash
# Builds and runs the benchmarks. Usage: scripts/bench.sh [entries] [rounds]
#   bench_ledger: the income page on a large ledger and its backup, each figure beside its floor
#   (SQLite's shell on the same file, dd of the same bytes); bench_import: a 100,000-row statement
#   imported; bench_textroutines: the text routines at 1 MiB; bench/startup.sh: the start-up under
#   Xvfb, the first second beside a bare Qt window the benchmark builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
cmake --build build --target bench_ledger bench_import bench_textroutines
build/bench/bench_ledger "$@"
build/bench/bench_import
build/bench/bench_textroutines
bash bench/startup.sh build/bin "${2:-5}"
