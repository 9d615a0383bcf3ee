#!/usr/bin/env bash
# Opens the plug-in's editor through plugin-host on a private X server with a window manager, in every skin,
# both views and at 50 %, 100 % and 150 % of the default width, and checks each snapshot's size: the window
# keeps the view's exact aspect ratio. The pictures stay in the folder given as third argument; the fourth
# is the resource archive, installed where tools/setup.sh puts it.
set -u
host=$1
plugin=$2
shots=$3
archive=$4
mkdir -p "$shots"
source "$(dirname "$0")/private_x_display.sh"
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3"
cp "$archive" "$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"

failures=0
for skin in 0 1 2; do
    for view in collapsed extended; do
        [ "$view" = extended ] && design=2052 || design=1652
        for width in 593 1185 1778; do
            png="$shots/editor-skin$skin-$view-$width.png"
            if ! DISPLAY=$display "$host" editor "$plugin" --png "$png" --skin $skin --view $view \
                --width $width >"$out/log.txt" 2>&1; then
                echo "FAIL: skin $skin $view $width: plugin-host exited with an error"
                cat "$out/log.txt"
                failures=$((failures + 1))
                continue
            fi
            w=$(png_width "$png")
            h=$(png_height "$png")
            want=$(( (width * design + 1303) / 2607 ))
            if [ "$w" -ne "$width" ] || [ "$h" -ne "$want" ]; then
                echo "FAIL: skin $skin $view: $w x $h, wanted $width x $want"
                failures=$((failures + 1))
            else
                echo "ok: skin $skin $view $w x $h"
            fi
        done
    done
done
[ ! -e "$XDG_CONFIG_HOME/Tarvik" ] || { echo "FAIL: the user's settings folder was written"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "editor views written to $shots"
