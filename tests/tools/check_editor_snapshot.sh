#!/usr/bin/env bash
# Opens the plug-in's editor through plugin-host on a private X server with a window manager, as a host
# would, and checks the snapshot it writes.
set -u
host=$1
plugin=$2
source "$(dirname "$0")/private_x_display.sh"

DISPLAY=$display "$host" editor "$plugin" --png "$out/shot.png" --skin 2 --width 800 >"$out/log.txt" 2>&1 \
    || { echo "FAIL: plugin-host editor exited with $?"; cat "$out/log.txt"; exit 1; }
cat "$out/log.txt"
[ -s "$out/shot.png" ] || { echo "FAIL: no snapshot"; exit 1; }
width=$(png_width "$out/shot.png")
height=$(png_height "$out/shot.png")
echo "snapshot: $width x $height"
[ "$width" -eq 800 ] || { echo "FAIL: the snapshot is $width wide, not 800"; exit 1; }
[ "$height" -gt 0 ] || { echo "FAIL: an empty snapshot"; exit 1; }
# The private settings copy is gone and the user's settings were not written.
[ ! -e "$XDG_CONFIG_HOME/Tarvik" ] || { echo "FAIL: the user's settings folder was written"; exit 1; }
echo "editor snapshot written"
