#!/usr/bin/env bash
# A MIDI program change sent through the built plug-in, as a host sends it, loads the patch of its slot:
# program 5 picks slot 6.
set -u
host=$1
plugin=$2
# Never the real settings file or patches.
source "$(dirname "$0")/private_home.sh"

"$host" progchange "$plugin" --assign "6=Cello Legato" --program 5 >"$out/pc.txt" 2>&1 \
    || { cat "$out/pc.txt"; echo "FAIL: plugin-host progchange exited with an error"; exit 1; }
cat "$out/pc.txt"
grep -qx "patch before: Cello Legato" "$out/pc.txt" && { echo "FAIL: the slot's patch was loaded already"; exit 1; }
grep -qx "current patch: Cello Legato" "$out/pc.txt" || { echo "FAIL: program 5 did not load slot 6's patch"; exit 1; }
echo "program change: ok"
