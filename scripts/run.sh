#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests and benchmarks, which test.sh
# builds), and starts Corvanta with the bundled sample machine.
# CORVANTA_JOBS limits how many jobs the build runs at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
corvanta_jobs >/dev/null # a wrong CORVANTA_JOBS is refused before anything is installed
./scripts/install-deps.sh
./scripts/build.sh corvanta
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    mkdir -p build/artifacts
    shot="$PWD/build/artifacts/corvanta_run.png"
    rm -f "$shot"
    echo "No display found: Corvanta runs on an invisible virtual screen (xvfb-run), so its window"
    echo "and any message it shows cannot be seen here; messages that end it are also printed below"
    echo "and written to its log. A screenshot of its window after start-up is saved to:"
    echo "  $shot"
    echo "(the program prints the path again once it is written). Press Ctrl+C to end Corvanta."
    # xvfb-run keeps its X authority file in a folder it makes in TMPDIR and removes only when it
    # ends by itself: each Ctrl+C left one behind. It is given a folder of this script's instead,
    # which goes however the script ends (an interrupt ends it once the program has gone).
    auth=$(mktemp -d "${TMPDIR:-/tmp}/corvanta-run.XXXXXX")
    trap 'rm -rf "$auth"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    status=0
    CORVANTA_STARTUP_SCREENSHOT="$shot" xvfb-run -a -f "$auth/Xauthority" \
        -s "-screen 0 1920x1080x24" build/bin/corvanta "$@" || status=$?
    exit "$status"
fi
exec build/bin/corvanta "$@"
