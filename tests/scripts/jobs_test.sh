#!/usr/bin/env bash
# The scripts take their job count from CORVANTA_JOBS (default: one per core) and refuse a count
# that is not a whole number from 1, before they install, build or run anything.
set -uo pipefail
cd "$(dirname "$0")/../.."
failures=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

source scripts/jobs.sh
check "a count given is taken" test "$(CORVANTA_JOBS=2 corvanta_jobs)" = 2
check "no count is one per core" test "$(unset CORVANTA_JOBS; corvanta_jobs)" = "$(nproc)"
for bad in 0 -1 abc "2 3" 1.5; do
    check "'$bad' is refused" bash -c 'source scripts/jobs.sh; ! CORVANTA_JOBS="$1" corvanta_jobs 2>/dev/null' _ "$bad"
done

for script in build.sh test.sh fuzz.sh run.sh sanitize.sh; do
    out=$(CORVANTA_JOBS=none "scripts/$script" 2>&1)
    code=$?
    check "$script refuses a wrong count at once" test "$code" -eq 2
    check "$script says why" grep -q "CORVANTA_JOBS" <<<"$out"
    check "$script uses no count of its own" bash -c '! grep -n "nproc" "scripts/$1"' _ "$script"
done

# build.sh builds the targets it is given, everything without; run.sh builds the program alone
# before it shows it (the tests and benchmarks are test.sh's). A stand-in cmake records the call.
stub=$(mktemp -d)
cat >"$stub/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_CALLS"
STUB
chmod +x "$stub/cmake"
export CMAKE_CALLS="$stub/calls"
PATH="$stub:$PATH" CORVANTA_JOBS=2 scripts/build.sh corvanta >/dev/null 2>&1
check "build.sh builds a target it is given" grep -qx -- "--build build --parallel 2 --target corvanta" "$CMAKE_CALLS"
: >"$CMAKE_CALLS"
PATH="$stub:$PATH" CORVANTA_JOBS=2 scripts/build.sh >/dev/null 2>&1
check "build.sh builds everything without one" grep -qx -- "--build build --parallel 2" "$CMAKE_CALLS"
rm -rf "$stub"
check "run.sh builds the program alone" grep -q "^\./scripts/build.sh corvanta$" scripts/run.sh

[ "$failures" -eq 0 ] && echo "every script check holds" || echo "$failures script checks do not hold"
[ "$failures" -eq 0 ]
