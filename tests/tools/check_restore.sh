#!/usr/bin/env bash
# A project restored through the plug-in format as a host restores it gives back every value it saved,
# whatever the host set meanwhile: seeded walks, with the editor closed and then open in a window (on a
# private X server).
#   check_restore.sh PLUGIN-HOST PLUGIN ARCHIVE SEEDS
set -u
host=$1
plugin=$2
archive=$3
seeds=$4
source "$(dirname "$0")/private_x_display.sh"
# The editor draws from the resource archive where the plug-in looks for it.
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3"
cp "$archive" "$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"

for editor in "" --editor; do
    DISPLAY=$display "$host" restore "$plugin" --seeds "$seeds" $editor >"$out/log.txt" 2>&1
    status=$?
    cat "$out/log.txt"
    [ $status -eq 0 ] || { echo "FAIL: plugin-host restore $editor exited with $status"; exit 1; }
    grep -q '^restore: every saved value came back' "$out/log.txt" || { echo "FAIL: no verdict"; exit 1; }
done
echo "every saved value came back"
