#!/usr/bin/env bash
# Runs one libFuzzer target for a while over its checked-in seeds.
#   run_fuzz.sh TARGET SEEDS SECONDS [FOUND]
# New inputs go to FOUND when given (kept for the next run, so coverage grows), else to a scratch folder;
# never into the seeds. A target without a seed folder yet starts from nothing. Failing inputs are
# written as crash-*, timeout-*, leak-* or oom-* into FOUND, or into the working folder.
set -eu
# Undefined behaviour stops the run like a crash, so that it is reported and its input kept.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
target=$1
seeds=$2
seconds=$3
found=${4:-}
if [ -n "$found" ]; then
    mkdir -p "$found"
    artifacts="$found/"
else
    found=$(mktemp -d)
    trap 'rm -rf "$found"' EXIT
    artifacts="$PWD/"
fi
folders=("$found")
[ -d "$seeds" ] && folders+=("$seeds")
cd "$found"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "${folders[@]}"
