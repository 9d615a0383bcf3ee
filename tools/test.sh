#!/usr/bin/env bash
# Builds and runs every test: the suite, the plug-ins loaded by plugin-host, the Standalone window,
# then the suite again under AddressSanitizer+UndefinedBehaviorSanitizer, every test suite that starts
# threads under ThreadSanitizer (tools/threaded-tests.sh finds them), and a short run of every fuzz target.
#   tools/test.sh          everything
#   tools/test.sh --quick  the normal suite only
# ZORVAN_JOBS=N limits the parallel build and test jobs (all cores by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ZORVAN_JOBS:-$(nproc)}
quick=0
[ "${1:-}" = "--quick" ] && quick=1

bash "$root/tools/install-deps.sh"

run_suite() { # build dir, cmake options..., then -- ctest options...; BUILD_TARGET picks one target
    local dir=$1; shift
    local cmake_opts=() ctest_opts=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_opts+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    ctest_opts=("$@")
    echo "=== $(basename "$dir")"
    cmake -S "$root" -B "$dir" -G Ninja "${cmake_opts[@]}" >/dev/null
    cmake --build "$dir" -j "$jobs" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
    (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600 "${ctest_opts[@]}") | tee "$dir/ctest.log"
    local line total failed
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir/ctest.log" | tail -n 1 || true)
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    all_total=$((all_total + ${total:-0}))
    all_failed=$((all_failed + ${failed:-0}))
}
all_total=0
all_failed=0

# Benchmarks are built here so they keep compiling; run them with build/test/bench/zorvan3_bench.
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_BENCH=ON

if [ $quick -eq 0 ]; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
    # The Standalone talks to X11 and ALSA, whose libraries keep allocations to the end of the process.
    run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=address -- -E 'standalone'

    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    run_suite "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=thread -- \
        -R "$(bash "$root/tools/threaded-tests.sh")"

    # libFuzzer (clang): a short run of every fuzz target; tools/fuzz.sh runs them longer.
    unset LSAN_OPTIONS
    BUILD_TARGET=fuzz_all run_suite "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_SANITIZE=fuzzer \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -- -R '^fuzz\.'
fi

echo "tests: $((all_total - all_failed)) passed, $all_failed failed"
