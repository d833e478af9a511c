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
    CORVANTA_STARTUP_SCREENSHOT="$shot" exec xvfb-run -a -s "-screen 0 1920x1080x24" \
        build/bin/corvanta "$@"
fi
exec build/bin/corvanta "$@"
