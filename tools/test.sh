#!/usr/bin/env bash
# Builds and runs every test: the suite, the plug-ins loaded by plugin-host, the Standalone window,
# then, in one clang build, the suite again under AddressSanitizer+UndefinedBehaviorSanitizer beside a short
# run of every fuzz target, and every test suite that starts threads under ThreadSanitizer
# (tools/threaded-tests.sh finds them). At the end it prints each phase's time and the count of tests.
# Each sanitizer build runs beside the test run before it, at the lowest priority: it takes only the processor
# time the tests leave idle (a test waiting on a window or a child process, the last long tests on one core).
#   tools/test.sh          everything
#   tools/test.sh --quick  the normal suite only
# ZORVAN_JOBS=N limits the parallel build and test jobs (all cores by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ZORVAN_JOBS:-$(nproc)}
quick=0
[ "${1:-}" = "--quick" ] && quick=1

# Each phase's wall-clock time, and the processor time (user and system) of everything it ran.
timing_file=$(mktemp)
background_pid="" # a build beside a test run (below): stopped with the script
trap 'rm -f "$timing_file"; [ -z "$background_pid" ] || kill -- -"$background_pid" 2>/dev/null || true' EXIT
run_start=$EPOCHREALTIME
phases=()
children_cpu() { # sets cpu: user+system seconds of every finished child process so far
    times >"$timing_file" # not in a subshell, which would count its own children only
    cpu=$(awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, t, "m"); sub(/s$/, "", t[2]); s += t[1] * 60 + t[2] } print s }' "$timing_file")
}
timed() { # phase name, command...
    local name=$1 start=$EPOCHREALTIME cpu_start status=0
    shift
    children_cpu
    cpu_start=$cpu
    "$@" || status=$?
    children_cpu
    phases+=("$(awk -v n="$name" -v w="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" \
        -v c="$(awk -v a="$cpu_start" -v b="$cpu" 'BEGIN { print b - a }')" 'BEGIN { printf "%-26s %8.0f s %9.0f s", n, w, c }')")
    return $status
}

# A build beside the next phase: it starts now at the lowest priority; its output is kept and printed, with
# its phase's time, when it is joined.
background_log=""
background_build() { # function setting the build's environment, phase name, configure_and_build arguments...
    local environment=$1 name=$2
    shift 2
    background_log=$(mktemp)
    set -m # in a process group of its own, which the script stops if it ends first
    (
        renice -n 19 -p "$BASHPID" >/dev/null || true
        "$environment"
        timing_file=$(mktemp) # its own: the test run measures its phase at the same time
        status=0
        timed "$name" configure_and_build "$@" >"$background_log" 2>&1 || status=$?
        rm -f "$timing_file"
        printf '%s\n' "${phases[-1]}" >"$background_log.phase"
        # Alive until joined: bash counts a child's processor time when the child ends, and this build's
        # belongs to its own phase, not to the run beside it.
        until [ -e "$background_log.join" ]; do sleep 0.5; done
        exit $status
    ) &
    background_pid=$!
    set +m
}
join_background_build() { # returns the build's status
    local status=0
    : >"$background_log.join"
    wait "$background_pid" || status=$?
    background_pid=""
    cat "$background_log"
    phases+=("$(cat "$background_log.phase" 2>/dev/null || echo "(a build beside the run ended without its time)")")
    rm -f "$background_log" "$background_log.phase" "$background_log.join"
    return $status
}

all_total=0
all_failed=0
failures=() # ctest's lines naming each failed test, printed again at the end where a short log keeps them
configure_and_build() { # build dir, target or "", cmake options...
    local dir=$1 target=$2
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null &&
        cmake --build "$dir" -j "$jobs" ${target:+--target "$target"}
}
run_tests() { # build dir, ctest options...
    local dir=$1 line total failed costs seed
    shift
    # ctest starts the tests it knows to take long first, by their times in its last run in this folder (a
    # test with a COST of its own keeps that): a fresh clone has no last run, and takes the times of a recent
    # one kept with the tests, so that a long test does not start last and end the run on one core. After a
    # run, build/NAME/Testing/Temporary/CTestCostData.txt holds the times to keep there (the lines of the longer
    # tests; ctest reads no name with a space, as a parameterised test's with its value is).
    costs="$dir/Testing/Temporary/CTestCostData.txt"
    seed="$root/tests/ctest-costs/$(basename "$dir").txt"
    if [ ! -s "$costs" ] && [ -f "$seed" ]; then
        mkdir -p "$(dirname "$costs")"
        cp "$seed" "$costs"
    fi
    (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600 "$@") | tee "$dir/ctest.log" || true
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir/ctest.log" | tail -n 1 || true)
    if [ -z "$line" ]; then
        echo "no test results in $dir" >&2
        all_failed=$((all_failed + 1))
        return
    fi
    while IFS= read -r failure; do
        failures+=("$(basename "$dir"): $failure")
    done < <(sed -n '/^The following tests FAILED:/,/^$/{/^[[:space:]]*[0-9]/p}' "$dir/ctest.log")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    all_total=$((all_total + total))
    all_failed=$((all_failed + failed))
}

timed "install dependencies" bash "$root/tools/install-deps.sh"

# What the sanitized builds run while they build (the painter, the packer) reads these too.
asan_environment() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
}
tsan_environment() {
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
}

# Benchmarks are built here so they keep compiling; run them with build/test/bench/zorvan3_bench.
echo "=== test"
timed "build test" configure_and_build "$root/build/test" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_BENCH=ON -DZORVAN_LINE_TABLES_ONLY=ON
if [ $quick -eq 0 ]; then
    # One clang build: the suite and the fuzz targets (a short run of each; tools/fuzz.sh runs them longer).
    # The Standalone is neither built nor checked there: it talks to X11 and ALSA, whose libraries keep
    # allocations to the end of the process.
    background_build asan_environment "build asan (+ubsan, fuzz)" \
        "$root/build/asan" "" -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=address -DZORVAN_LINE_TABLES_ONLY=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
timed "run test" run_tests "$root/build/test"

if [ $quick -eq 0 ]; then
    echo "=== asan (built beside the test run)"
    join_background_build
    # Only the threaded suites are built and run there, with the pictures and the archive the test build made.
    # clang builds it, as the one above: it compiles the threaded suites in about a fifth less processor time than
    # GCC, and its ThreadSanitizer runtime runs them in about a quarter less.
    background_build tsan_environment "build tsan" "$root/build/tsan" zorvan3_tests \
        -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=thread -DZORVAN_LINE_TABLES_ONLY=ON -DZORVAN_THREADED_TESTS_ONLY=ON \
        -DZORVAN_PICTURES_FROM="$root/build/test" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    asan_environment
    timed "run asan (+ubsan, fuzz)" run_tests "$root/build/asan"
    unset LSAN_OPTIONS

    echo "=== tsan (built beside the asan run)"
    join_background_build
    tsan_environment
    timed "run tsan" run_tests "$root/build/tsan" -R "$(bash "$root/tools/threaded-tests.sh")"
fi

[ ${#failures[@]} -eq 0 ] || printf 'failed: %s\n' "${failures[@]}"
echo "phase                          wall       cpu"
printf '%s\n' "${phases[@]}"
# The builds beside the test runs overlap them: the whole run is shorter than the sum of its phases.
children_cpu
awk -v w="$(awk -v a="$run_start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" -v c="$cpu" \
    'BEGIN { printf "%-26s %8.0f s %9.0f s\n", "whole run", w, c }'
echo "tests: $((all_total - all_failed)) passed, $all_failed failed"
[ "$all_failed" -eq 0 ]
