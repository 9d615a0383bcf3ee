#!/usr/bin/env bash
# Through the built plug-in as a host loads it, with the editor open in a window (on a private X server): a
# reopened project's patch, changed and saved quickly (Ctrl+click on SAVE by the server's keyboard and mouse),
# is written into the library's file that holds it, and no other patch file changes.
#   check_quick_save.sh PLUGIN-HOST ARCHIVE PLUGIN
set -u
host=$1
archive=$2
plugin=$3
source "$(dirname "$0")/private_x_display.sh"
# The editor draws from the resource archive where the plug-in looks for it; the factory patches are where
# the plug-in looks for them (the default patch among them, which the save must leave alone).
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches"
cp "$archive" "$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"
cp "$root"/Resources/Patches/*.xml "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches/"

DISPLAY=$display "$host" quicksave "$plugin" >"$out/log.txt" 2>&1
status=$?
grep -v '^Attempting to load\|^Creating VST\|^Initialising VST' "$out/log.txt"
[ $status -eq 0 ] || { echo "FAIL: plugin-host quicksave exited with $status"; exit 1; }
grep -q '^PASS: every quick save' "$out/log.txt" || { echo "FAIL: no verdict"; exit 1; }
