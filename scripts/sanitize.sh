#!/usr/bin/env bash
# Builds the tests under a sanitizer in a folder of its own and runs them:
#   scripts/sanitize.sh address   # build-asan: the whole suite under AddressSanitizer and UBSan
#   scripts/sanitize.sh thread    # build-tsan: the threaded tests under ThreadSanitizer
# A report fails the run. The thread build reads tests/tsan.supp, whose every line says why it is
# there (Qt is not instrumented, so its own hand-overs between threads look like races). Extra
# arguments go to ctest (for instance -R kmx_tests). CORVANTA_JOBS limits the jobs as elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
jobs=$(corvanta_jobs)
kind="${1:-}"
shift || true
# The tests that run work on threads of ours: the trajectory library's pool, the converter's
# resampling, the travel-limit check, the job tree's verdicts on pooled threads, the log handler.
threaded='^(kmx_tests|resampling_tests|converter_tests|machine_tests|program_tests|app_tests)$'
case "$kind" in
    address) folder=build-asan; targets=(); only=() ;;
    thread) folder=build-tsan; targets=(kmx_tests resampling_tests converter_tests machine_tests
                                        program_tests app_tests); only=(-R "$threaded") ;;
    *) echo "usage: $0 address|thread [ctest arguments]" >&2; exit 2 ;;
esac
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$folder/CMakeCache.txt" ]; then
    # Optimised with line tables: fast enough to run the suite, readable reports.
    cmake -S . -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCORVANTA_SANITIZE="$kind" >/dev/null
fi
if [ ${#targets[@]} -eq 0 ]; then
    cmake --build "$folder" --parallel "$jobs"
else
    cmake --build "$folder" --parallel "$jobs" --target "${targets[@]}"
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir "$folder" --output-on-failure --parallel "$jobs" "${only[@]}" "$@"
