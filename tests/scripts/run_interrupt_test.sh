#!/usr/bin/env bash
# run.sh without a display starts the program under xvfb-run, which keeps its X authority file in
# a folder of TMPDIR and removes it only when it ends by itself: each Ctrl+C of run.sh left one
# behind. Here run.sh runs with stand-ins for the install, the build and the program, is
# interrupted as Ctrl+C interrupts it (SIGINT to its whole process group) while the program runs,
# and must leave TMPDIR as it found it.
set -uo pipefail
cd "$(dirname "$0")/../.."
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: nothing to check"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/repo/build/bin" "$work/tmp"
cp scripts/run.sh scripts/jobs.sh "$work/repo/scripts/"
for stub in install-deps.sh build.sh; do
    printf '#!/usr/bin/env bash\nexit 0\n' >"$work/repo/scripts/$stub"
    chmod +x "$work/repo/scripts/$stub"
done
# The program: tells that it runs, then waits to be interrupted.
printf '#!/bin/sh\necho running >"%s"\nexec sleep 60\n' "$work/running" >"$work/repo/build/bin/corvanta"
chmod +x "$work/repo/build/bin/corvanta"

# With job control, run.sh gets a process group of its own, as in a terminal, and the interrupt
# is not ignored (a script's background commands ignore it otherwise).
set -m
env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp" bash "$work/repo/scripts/run.sh" \
    >"$work/out.txt" 2>&1 &
leader=$!
set +m
for _ in $(seq 300); do
    [ -e "$work/running" ] && break
    sleep 0.1
done
failures=0
if [ ! -e "$work/running" ]; then
    echo "FAILED: the program never started under run.sh"; cat "$work/out.txt"
    failures=$((failures + 1))
fi
kill -INT -- "-$leader" 2>/dev/null
for _ in $(seq 300); do
    kill -0 "$leader" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$leader" 2>/dev/null; then
    echo "FAILED: run.sh did not end on the interrupt"
    kill -KILL -- "-$leader" 2>/dev/null
    failures=$((failures + 1))
fi
left=$(ls -A "$work/tmp")
if [ -n "$left" ]; then
    echo "FAILED: an interrupted run.sh left in TMPDIR: $left"
    failures=$((failures + 1))
else
    echo "ok: an interrupted run.sh leaves TMPDIR as it found it"
fi
[ "$failures" -eq 0 ]
