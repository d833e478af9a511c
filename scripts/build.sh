#!/usr/bin/env bash
# Configures and builds Corvanta (optimised release build) into ./build, with CORVANTA_JOBS jobs
# at once (default: one per core). Targets named as arguments (corvanta: the program alone) are
# built instead of everything (the program, the tests and the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(corvanta_jobs)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build --parallel "$jobs" "${targets[@]}"
