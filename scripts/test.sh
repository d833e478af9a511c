#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks included) and runs the whole
# test suite headless, then each fuzz target for a bounded time. CORVANTA_JOBS limits how many
# jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(corvanta_jobs)
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$jobs"
if [ -x scripts/fuzz.sh ]; then
    ./scripts/fuzz.sh
fi
