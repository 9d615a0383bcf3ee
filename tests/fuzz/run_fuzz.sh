#!/usr/bin/env bash
# A short libFuzzer run over the checked-in seeds; new inputs go to a scratch folder, never the seeds.
set -eu
target=$1
seeds=$2
seconds=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$scratch" "$seeds"
