#!/usr/bin/env bash
# Installs what is missing, builds, and starts Corvanta with the bundled sample machine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Corvanta under a virtual X server (xvfb-run)."
    exec xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/corvanta "$@"
fi
exec build/bin/corvanta "$@"
