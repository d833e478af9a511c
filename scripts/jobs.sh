#!/usr/bin/env bash
# Sourced by the other scripts: how many jobs a build, the tests and the fuzzing run at once.
# CORVANTA_JOBS chooses it (a whole number from 1); without it, one per core.
corvanta_jobs() {
    local jobs="${CORVANTA_JOBS:-$(nproc)}"
    if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "CORVANTA_JOBS must be a whole number from 1 up, not '$jobs'" >&2
        return 2
    fi
    echo "$jobs"
}
