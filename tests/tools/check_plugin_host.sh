#!/usr/bin/env bash
# Loads a built plug-in through plugin-host as a DAW would and checks what a host sees of it.
set -u
host=$1
plugin=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*"; echo "--- plugin-host said:"; cat "$out/info.txt"; exit 1; }

"$host" info "$plugin" >"$out/info.txt" 2>&1 || fail "plugin-host info exited with $?"
cat "$out/info.txt"

expect() { grep -qx -- "$1" "$out/info.txt" || fail "expected a line '$1'"; }
expect "name: Zorvan3"
expect "vendor: Tarvik"
# VST2 carries the version as one number, which hosts show with four parts.
grep -qE '^version: 1\.0\.1(\.0)?$' "$out/info.txt" || fail "expected version 1.0.1"
expect "instrument: yes"
expect "accepts midi: yes"
expect "input buses: 0"
expect "total output channels: 2"
# VST3 shows the stereo bus as one bus; VST2 has no bus names and shows two mono outputs.
grep -qx "output bus: Output, 2 channels" "$out/info.txt" || grep -qx "output bus: Output L, 1 channels" "$out/info.txt" \
    || fail "no stereo output"

"$host" render "$plugin" --seconds 1 --out "$out/render.wav" >"$out/render.txt" 2>&1 || { cat "$out/render.txt"; fail "render failed"; }
cat "$out/render.txt"
[ -s "$out/render.wav" ] || fail "no WAV written"

"$host" state "$plugin" >"$out/state.txt" 2>&1 || { cat "$out/state.txt"; fail "state round trip failed"; }
cat "$out/state.txt"
echo "plugin-host check passed"
