#!/usr/bin/env bash
# Runs the normal suite of build/test several times in a row while other work keeps every core busy, as on a
# shared CI machine: a check that waits for a fixed time instead of for its condition fails here.
#   tools/stress.sh [RUNS] [LOAD]
#     RUNS  suite runs in a row (5)
#     LOAD  what loads the machine meanwhile:
#           suite  the suite's test binary again, one shard per core, each repeated until the runs end (default)
#           spin   one busy loop per core
#           none   nothing (the machine's own load only)
# ZORVAN_JOBS=N sets ctest's parallel jobs (4). Each run prints its wall time, its result and the load average
# before and after, and keeps ctest's output and its test log (each test's time) in build/test/stress/; the
# script fails when any run failed. Build build/test first (README, "Developer").
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
load=${2:-suite}
jobs=${ZORVAN_JOBS:-4}
build=$root/build/test
tests=$build/tests/zorvan3_tests
[ -x "$tests" ] || { echo "no $tests: build build/test first" >&2; exit 1; }
cores=$(nproc)

scratch=$(mktemp -d)
loaders=()
stop_load() {
    local pid
    for pid in "${loaders[@]}"; do
        kill -- -"$pid" 2>/dev/null
    done
    for pid in "${loaders[@]}"; do
        wait "$pid" 2>/dev/null
    done
    loaders=()
}
trap 'stop_load; rm -rf "$scratch"' EXIT

set -m # each loader in a process group of its own, stopped whole
case $load in
suite)
    # The shards run beside ctest's own runs of the same tests: each keeps its files in a folder of its own.
    for ((shard = 0; shard < cores; shard++)); do
        mkdir -p "$scratch/$shard"
        (
            while :; do
                ZORVAN_TEST_TMP=$scratch/$shard GTEST_TOTAL_SHARDS=$cores GTEST_SHARD_INDEX=$shard \
                    "$tests" --gtest_brief=1 >/dev/null 2>&1
            done
        ) &
        loaders+=($!)
    done
    ;;
spin)
    for ((core = 0; core < cores; core++)); do
        (while :; do :; done) &
        loaders+=($!)
    done
    ;;
none) ;;
*)
    echo "LOAD is suite, spin or none" >&2
    exit 1
    ;;
esac
set +m

failed=0
rm -rf "$build/stress"
mkdir -p "$build/stress"
echo "run   wall      result  load before        load after         (load: $load on $cores cores)"
for ((run = 1; run <= runs; run++)); do
    before=$(cut -d' ' -f1-3 /proc/loadavg)
    start=$EPOCHREALTIME
    if (cd "$build" && ctest -j "$jobs" --timeout 600 --output-on-failure >"$build/stress/run$run.log" 2>&1); then
        result=pass
    else
        result=FAIL
        failed=$((failed + 1))
    fi
    cp "$build/Testing/Temporary/LastTest.log" "$build/stress/run$run.LastTest.log" 2>/dev/null
    after=$(cut -d' ' -f1-3 /proc/loadavg)
    printf '%-5s %6.0f s  %-6s  %-17s  %-17s\n' "$run" \
        "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" "$result" "$before" "$after"
    [ "$result" = pass ] || sed -n '/^The following tests FAILED:/,$p' "$build/stress/run$run.log"
done
[ "$failed" -eq 0 ] || echo "$failed of $runs runs failed; the logs: $build/stress/"
[ "$failed" -eq 0 ]
