#!/usr/bin/env bash
# Writes the NC output goldens under tests/data/ncoutput anew from the program as it is built:
# every golden job of program_tests runs with CORVANTA_UPDATE_GOLDEN=1, which makes it write the
# files it makes in place of the expected ones. For a change meant to alter them; check the
# difference (git diff --stat, then each README's points) by hand before committing.
# Usage: scripts/update_ncoutput_goldens.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(corvanta_jobs)
build=${1:-build}
cmake --build "$build" --target program_tests --parallel "$jobs"
CORVANTA_UPDATE_GOLDEN=1 QT_QPA_PLATFORM=offscreen "$build/tests/bin/program_tests" \
    --gtest_filter='NcOutputGolden.*:TwinSpindleJob.*:TwinGantryJob.*'
git status --short tests/data/ncoutput
