#!/usr/bin/env bash
# Times the whole plug-in as a host plays it: builds the VST3 and plugin-host in Release (build/release),
# then runs `plugin-host bench` on the VST3 with the factory patches installed in a temporary home, so the
# instance plays the default sound and nothing touches the real settings or patch folders.
#   tools/bench.sh [--against TREE] [plugin-host bench options]     e.g. tools/bench.sh --seconds 5
#   tools/bench.sh [--against TREE] instances [options]  plugin-host instances instead: 1, 8 and 50 instances
#                                                        opened one after another (e.g. --counts 8 --repeat 5)
# --against TREE builds another checkout of the project the same way (TREE/build/release; for example a
# `git worktree add --detach ../base main`) and times both in one run, run by run in turn, so that the
# machine's other work falls on both alike: plugin-host's table shows this tree as A and TREE as B.
# ZORVAN_BENCH_CPU=N runs the timing on that core alone (taskset), the builds on ZORVAN_JOBS cores.
# The figures are what this run saw: other work on the machine shows in them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ZORVAN_JOBS:-$(nproc)}

against=
if [ "${1:-}" = "--against" ]; then
    [ $# -ge 2 ] || { echo "bench.sh: --against needs a source tree" >&2; exit 2; }
    against=$(cd "$2" && pwd)
    shift 2
fi

build_release() { # source tree
    cmake -S "$1" -B "$1/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$1/build/release" -j "$jobs" --target Zorvan3_VST3 plugin-host
}
vst3_of() { # source tree
    echo "$1/build/release/Zorvan3_artefacts/Release/VST3/Zorvan3.vst3"
}

command=bench
if [ "${1:-}" = "instances" ]; then
    command=instances
    shift
fi

build_release "$root"
other=()
if [ -n "$against" ]; then
    build_release "$against"
    other=(--against "$(vst3_of "$against")")
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches"
cp "$root"/Resources/Patches/*.xml "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches/"

pin=()
[ -n "${ZORVAN_BENCH_CPU:-}" ] && pin=(taskset -c "$ZORVAN_BENCH_CPU")
"${pin[@]}" "$root/build/release/tools/plugin-host/plugin-host" "$command" "$(vst3_of "$root")" "${other[@]}" "$@"
