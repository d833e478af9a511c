#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, default 30). A crash, hang or sanitizer report fails the run. CORVANTA_JOBS limits
# how many jobs build and fuzz at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(corvanta_jobs)
seconds="${FUZZ_SECONDS:-30}"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f build-fuzz/CMakeCache.txt ]; then
    # -O1 with line tables: fast to build, fast enough to fuzz, readable stack traces.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DCMAKE_C_FLAGS="-O1 -gline-tables-only" \
        -DCORVANTA_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --target fuzz_all --parallel "$jobs"
shopt -s nullglob
targets=(build-fuzz/fuzz/fuzz_*)
[ ${#targets[@]} -eq 0 ] && exit 0
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
fuzz_one() {
    local target=$1 name work
    name=$(basename "$target"); name=${name#fuzz_}
    work=build-fuzz/corpus/$name
    mkdir -p "$work"
    local seeds=()
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    # The XML readers' inputs may nest deep enough to overflow a recursive parser (some 25000
    # levels, from 75 KB on); the other targets keep the length libFuzzer guesses from their seeds.
    local max_len=0
    case $name in machinexml|postproc|fixturexml|configeditor) max_len=262144 ;; esac
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" \
        -print_final_stats=0 "$work" "${seeds[@]}" 2>"build-fuzz/$name.log"; then
        echo "fuzzed $name for ${seconds}s: clean"
    else
        echo "fuzz target $name FAILED:"; tail -50 "build-fuzz/$name.log"; return 1
    fi
}
export -f fuzz_one
export seconds
# As many targets at once as there are jobs.
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
