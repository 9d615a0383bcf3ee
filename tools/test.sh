#!/usr/bin/env bash
# Builds and runs every test: the suite, the plug-ins loaded by plugin-host, the Standalone window,
# then, in one clang build, the suite again under AddressSanitizer+UndefinedBehaviorSanitizer beside a short
# run of every fuzz target, and every test suite that starts threads under ThreadSanitizer
# (tools/threaded-tests.sh finds them). At the end it prints each phase's time and the count of tests.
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
trap 'rm -f "$timing_file"' EXIT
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
    local dir=$1 line total failed
    shift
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

# Benchmarks are built here so they keep compiling; run them with build/test/bench/zorvan3_bench.
echo "=== test"
timed "build test" configure_and_build "$root/build/test" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_BENCH=ON -DZORVAN_LINE_TABLES_ONLY=ON
timed "run test" run_tests "$root/build/test"

if [ $quick -eq 0 ]; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
    # One clang build: the suite and the fuzz targets (a short run of each; tools/fuzz.sh runs them longer).
    # The Standalone is neither built nor checked there: it talks to X11 and ALSA, whose libraries keep
    # allocations to the end of the process.
    echo "=== asan"
    timed "build asan (+ubsan, fuzz)" configure_and_build \
        "$root/build/asan" "" -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=address -DZORVAN_LINE_TABLES_ONLY=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    timed "run asan (+ubsan, fuzz)" run_tests "$root/build/asan"
    unset LSAN_OPTIONS

    # Only the threaded suites are built and run here.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    echo "=== tsan"
    timed "build tsan" configure_and_build "$root/build/tsan" zorvan3_tests \
        -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=thread -DZORVAN_LINE_TABLES_ONLY=ON -DZORVAN_THREADED_TESTS_ONLY=ON
    timed "run tsan" run_tests "$root/build/tsan" -R "$(bash "$root/tools/threaded-tests.sh")"
fi

[ ${#failures[@]} -eq 0 ] || printf 'failed: %s\n' "${failures[@]}"
echo "phase                          wall       cpu"
printf '%s\n' "${phases[@]}"
echo "tests: $((all_total - all_failed)) passed, $all_failed failed"
[ "$all_failed" -eq 0 ]
