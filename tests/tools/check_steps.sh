#!/usr/bin/env bash
# A host's positions between the steps of the whole-number and on/off parameters, set through the built
# plug-in as host automation sets them, read back, show, sound, save and restore as the steps they stand for.
#   check_steps.sh PLUGIN-HOST PLUGIN EVERY
set -u
host=$1
plugin=$2
every=$3
# Never the real settings file or patches.
source "$(dirname "$0")/private_home.sh"

"$host" steps "$plugin" --every "$every" >"$out/steps.txt" 2>&1
status=$?
grep -v '^Attempting to load\|^Creating VST\|^Initialising VST' "$out/steps.txt"
[ $status -eq 0 ] || { echo "FAIL: plugin-host steps exited with $status"; exit 1; }
grep -q '^steps: .* as the steps they stand for$' "$out/steps.txt" || { echo "FAIL: no verdict"; exit 1; }
