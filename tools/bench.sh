#!/usr/bin/env bash
# Times the whole plug-in as a host plays it: builds the VST3 and plugin-host in Release (build/release),
# then runs `plugin-host bench` on the VST3 with the factory patches installed in a temporary home, so the
# instance plays the default sound and nothing touches the real settings or patch folders.
#   tools/bench.sh [plugin-host bench options]     e.g. tools/bench.sh --seconds 5
# The figures are what this run saw: other work on the machine shows in them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
jobs=${ZORVAN_JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target Zorvan3_VST3 plugin-host

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches"
cp "$root"/Resources/Patches/*.xml "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches/"

"$build/tools/plugin-host/plugin-host" bench "$build/Zorvan3_artefacts/Release/VST3/Zorvan3.vst3" "$@"
