#!/usr/bin/env bash
# Prints a ctest regular expression that matches every test suite whose source starts threads of its own,
# directly or through a test header it includes, so that the ThreadSanitizer run covers each of them
# without a list to keep up to date. A suite counts when its file (or a header it includes) creates a
# std::thread or std::jthread, calls std::async, or derives from or constructs a juce::Thread or ThreadPool;
# suites with "Concurrency" in their name always count.
#   tools/threaded-tests.sh            the expression, for ctest -R
#   tools/threaded-tests.sh --list     the suites, one per line
#   tools/threaded-tests.sh --files    the test sources a binary of just these suites is built from (their
#                                      own files and the shared ones that hold no tests), relative to tests/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/tests"

starts_threads='std::j?thread[[:space:]]+[A-Za-z_]|std::j?thread[({]|<std::j?thread>|std::async[[:space:]]*\(|juce::Thread[[:space:]]*\(|public[[:space:]]+(juce::)?Thread\b|juce::ThreadPool'

files=$(grep -rlE --include='*.cpp' --include='*.h' "$starts_threads" . | grep -v '^\./fuzz/' || true)
sources=()
for f in $files; do
    case "$f" in
    *.cpp) sources+=("$f") ;;
    *.h)
        # Every test source that includes the header, by its file name.
        while IFS= read -r user; do sources+=("$user"); done < <(grep -rlE --include='*.cpp' "#include \"([^\"]*/)?$(basename "$f")\"" . || true)
        ;;
    esac
done
while IFS= read -r f; do sources+=("$f"); done < <(grep -rlE --include='*.cpp' '^(TYPED_)?TEST(_F|_P)?\([[:space:]]*[A-Za-z0-9_]*Concurrency' . || true)

suites=$(for f in "${sources[@]}"; do
    grep -hoE '^(TYPED_)?TEST(_F|_P)?\([[:space:]]*[A-Za-z0-9_]+' "$f" | sed -E 's/.*\([[:space:]]*//'
done | sort -u)

if [ "${1:-}" = "--files" ]; then
    {
        printf '%s\n' "${sources[@]}"
        find . -name '*.cpp' -not -path './fuzz/*' -exec grep -LE '^(TYPED_)?TEST(_F|_P)?\(' {} +
    } | sed 's#^\./##' | sort -u
elif [ "${1:-}" = "--list" ]; then
    echo "$suites"
else
    # Parameterised suites are named "Instantiation/Suite.Test/N" by ctest.
    echo "(^|/)($(paste -sd'|' <<<"$suites"))\."
fi
