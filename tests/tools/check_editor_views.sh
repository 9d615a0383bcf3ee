#!/usr/bin/env bash
# Opens the plug-in's editor through plugin-host on a private X server with a window manager, in every skin,
# both views and at 50 %, 100 % and 150 % of the default width, and checks each snapshot's size: the window
# keeps the view's exact aspect ratio. With "fewer" as fifth argument (the sanitized builds, where an editor
# takes half a minute to open) every skin and view opens at the default width, and each other width once:
# the smallest in the collapsed view, the largest in the extended one. Then, at the default width, it
# presses BROWSE (--browser), checks that the window kept that width, and probes the pixels: the browser,
# listing the factory library, covers the panels' area and leaves the lower part of the editor as it was.
# The pictures stay in the folder given as third argument; the fourth is the resource archive, installed
# where tools/setup.sh puts it.
set -u
host=$1
plugin=$2
shots=$3
archive=$4
fewer=${5:-}
mkdir -p "$shots"
source "$(dirname "$0")/private_x_display.sh"
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3"
cp "$archive" "$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"
# The factory library as tools/setup.sh installs it, so the browser lists its tags.
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches"
cp "$(dirname "$0")"/../../Resources/Patches/*.xml "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches/"

# The window's height at a width in a view: the view's design height (the extended view's takes the effects
# section's 400 units more) at the width's scale, rounded.
height_for() { # width view
    local design=1652
    [ "$2" = extended ] && design=2052
    echo $((($1 * design + 1303) / 2607))
}

failures=0
for skin in 0 1 2; do
    for view in collapsed extended; do
        for width in 593 1185 1778; do
            if [ "$fewer" = fewer ] && [ "$width" != 1185 ] && ! [ "$skin $view $width" = "0 collapsed 593" ] &&
                ! [ "$skin $view $width" = "2 extended 1778" ]; then
                continue
            fi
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
            want=$(height_for "$width" "$view")
            if [ "$w" -ne "$width" ] || [ "$h" -ne "$want" ]; then
                echo "FAIL: skin $skin $view: $w x $h, wanted $width x $want"
                failures=$((failures + 1))
            else
                echo "ok: skin $skin $view $w x $h"
            fi
        done
    done
done
# A rectangle given in design units (2607 wide) below the effects section, in pixels of a 1185-wide editor
# in the given view (the extended one has the effects section's 400 units above).
design_geometry() { # view x y w h
    local top=0
    [ "$1" = extended ] && top=400
    awk -v x="$2" -v y="$(($3 + top))" -v w="$4" -v h="$5" \
        'BEGIN { k = 1185 / 2607; printf "%dx%d+%d+%d", w * k, h * k, x * k, y * k }'
}
# The share (in %) of the pixels that differ between two pictures within such a rectangle.
changed_share() { # a.png b.png view x y w h
    local geometry pixels
    geometry=$(design_geometry "$3" "$4" "$5" "$6" "$7")
    pixels=$(compare -metric AE -fuzz 6% "$1[$geometry]" "$2[$geometry]" null: 2>&1 >/dev/null)
    awk -v n="$pixels" -v g="$geometry" 'BEGIN { split(g, d, /[x+]/); printf "%d", 100 * n / (d[1] * d[2]) }'
}
# The mean grey level (in %) of a picture within such a rectangle.
grey_level() { # a.png view x y w h
    convert "$1[$(design_geometry "$2" "$3" "$4" "$5" "$6")]" -colorspace Gray -format '%[fx:int(100 * mean)]' info:
}
command -v compare >/dev/null || { echo "FAIL: ImageMagick's compare is not installed"; exit 1; }
for shot in "0 collapsed" "1 collapsed" "2 collapsed" "2 extended"; do
    set -- $shot
    plain="$shots/editor-skin$1-$2-1185.png"
    png="$shots/editor-skin$1-$2-1185-browser.png"
    if ! DISPLAY=$display "$host" editor "$plugin" --png "$png" --skin "$1" --view "$2" --width 1185 \
        --browser >"$out/log.txt" 2>&1; then
        echo "FAIL: browser, skin $1 $2: plugin-host exited with an error"
        cat "$out/log.txt"
        failures=$((failures + 1))
        continue
    fi
    # Opened at the default width, the window keeps it with the view's height: pixel shares of a picture of
    # another size would say nothing of the browser.
    w=$(png_width "$png")
    h=$(png_height "$png")
    want=$(height_for 1185 "$2")
    if [ "$w" -ne 1185 ] || [ "$h" -ne "$want" ]; then
        echo "FAIL: browser, skin $1 $2: the snapshot is $w x $h, wanted 1185 x $want"
        failures=$((failures + 1))
        continue
    fi
    # The browser's area (design 20..2587 x 0..1124 of the main section) against the keyboard strip below;
    # the browser looks the same in every skin, so its selected "ALL" row of the collections, light grey,
    # stands where the panels were. Stand-in panels as dark as the browser leave less of the area changed.
    over=$(changed_share "$plain" "$png" "$2" 120 100 2367 900)
    below=$(changed_share "$plain" "$png" "$2" 40 1610 2527 36)
    all_row=$(grey_level "$png" "$2" 30 308 440 24)
    if [ "$over" -lt 15 ] || [ "$below" -gt 2 ] || [ "$all_row" -lt 50 ] || [ "$all_row" -gt 62 ]; then
        echo "FAIL: browser, skin $1 $2: $over % of the panels' area changed, $below % of the strip below," \
            "collections' first row $all_row % grey"
        failures=$((failures + 1))
    else
        echo "ok: browser, skin $1 $2 covers the panels ($over % changed, $below % below, ALL row $all_row % grey)"
    fi
done
[ ! -e "$XDG_CONFIG_HOME/Tarvik" ] || { echo "FAIL: the user's settings folder was written"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "editor views written to $shots"
