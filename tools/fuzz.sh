#!/usr/bin/env bash
# Long fuzzing runs of every libFuzzer target (each tests/fuzz/NAME.fuzz.cpp, found anew every time) in the
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan) that tools/test.sh uses for
# the sanitized suite and the short fuzz runs.
#   tools/fuzz.sh [SECONDS] [JOBS]    each target for SECONDS (600), JOBS targets at a time (half the cores)
# Inputs that reach new code are kept in build/asan/found/NAME for the next run; a failing input is left
# there as crash-*, timeout-*, leak-* or oom-*: run build/asan/tests/fuzz/fuzz_NAME FILE to reproduce it.
# Each target's output is in build/asan/found/NAME.log. ZORVAN_FUZZ_BUILD names another build folder,
# ZORVAN_JOBS limits the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-$(( ($(nproc) + 1) / 2 ))}
build=${ZORVAN_FUZZ_BUILD:-$root/build/asan}

bash "$root/tools/install-deps.sh"
# The same configuration as tools/test.sh gives build/asan, so that neither rebuilds the other's work.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVAN_SANITIZE=address \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz_all -j "${ZORVAN_JOBS:-$(nproc)}"

names=()
for source in "$root"/tests/fuzz/*.fuzz.cpp; do
    name=$(basename "$source" .fuzz.cpp)
    names+=("$name")
done

run_one() {
    local name=$1 found="$build/found/$1"
    mkdir -p "$found"
    if bash "$root/tests/fuzz/run_fuzz.sh" "$build/tests/fuzz/fuzz_$name" "$root/tests/fuzz/corpus/$name" \
        "$seconds" "$found" >"$found.log" 2>&1; then
        echo "fuzz_$name: no failure in $seconds s"
    else
        echo "fuzz_$name: FAILED, see $found.log and $found/"
        return 1
    fi
}
export -f run_one
export root build seconds

echo "fuzzing ${#names[@]} targets for $seconds s each, $jobs at a time"
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
