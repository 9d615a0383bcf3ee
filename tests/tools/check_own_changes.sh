#!/usr/bin/env bash
# What the plug-in sets as a whole by itself (a MIDI program change that loads a slot's patch, completed on
# its message thread) reaches the host as one "values changed" notice: the host reads the patch's values and
# the plug-in reports no edit to it.
#   check_own_changes.sh PLUGIN-HOST PLUGIN
set -u
host=$1
plugin=$2
# Never the real settings file or patches: the check writes both.
source "$(dirname "$0")/private_home.sh"

"$host" ownchanges "$plugin" >"$out/log.txt" 2>&1
status=$?
cat "$out/log.txt"
[ $status -eq 0 ] || { echo "FAIL: plugin-host ownchanges exited with $status"; exit 1; }
grep -q '^ownchanges: the host read every change and heard of no edit' "$out/log.txt" || { echo "FAIL: no verdict"; exit 1; }
echo "the host read every change and heard of no edit"
