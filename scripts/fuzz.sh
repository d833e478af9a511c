#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into ./build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, default 30). A crash, hang or sanitizer report fails the run. An input counts as
# hanging after FUZZ_INPUT_SECONDS (default 300): far beyond the slowest input (half a second
# alone), so that a stalled machine never fails the run, while the run itself stays bounded (each
# target ends within its time plus one input's limit, and is stopped a minute after that). The
# inputs that fail are written to build/artifacts/fuzz/<target>/, and their paths printed.
# CORVANTA_JOBS limits how many jobs build and fuzz at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(corvanta_jobs)
seconds="${FUZZ_SECONDS:-30}"
input_seconds="${FUZZ_INPUT_SECONDS:-300}"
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
    local artifacts=build/artifacts/fuzz/$name
    mkdir -p "$artifacts"
    if timeout --signal=KILL $((seconds + input_seconds + 60)) \
        "$target" -max_total_time="$seconds" -timeout="$input_seconds" -rss_limit_mb=4096 \
        -max_len="$max_len" -artifact_prefix="$artifacts/" -print_final_stats=0 \
        "$work" "${seeds[@]}" 2>"build-fuzz/$name.log"; then
        echo "fuzzed $name for ${seconds}s: clean"
    else
        echo "fuzz target $name FAILED:"; tail -50 "build-fuzz/$name.log"
        local input
        for input in "$artifacts"/*; do
            [ -e "$input" ] && echo "failing input: $PWD/$input"
        done
        return 1
    fi
}
export -f fuzz_one
export seconds input_seconds
# As many targets at once as there are jobs.
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {}
