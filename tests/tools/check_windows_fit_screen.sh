#!/usr/bin/env bash
# On screens from 640 x 480 up, each a private X server with a window manager, opens the plug-in's editor
# through plugin-host as a host opens it (the extended view, the taller one, asked for far wider than the
# screen) and the Standalone, and measures the window manager's frame around each: window, title bar and
# borders must fit the screen. Where a window lies is the window manager's choice (twm here places new
# windows as it likes), so only the size is checked.
# Arguments: plugin-host, the VST3 bundle, the Standalone, the resource archive.
set -u
host=$1
plugin=$2
app=$3
archive=$4
command -v xwininfo >/dev/null || { echo "FAIL: xwininfo is not installed"; exit 1; }
source "$(dirname "$0")/x_server.sh"

work=$(mktemp -d)
wm=
xvfb=
pid=
stop_all() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    pid= wm= xvfb=
}
trap 'stop_all; rm -rf "$work"' EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3"
cp "$archive" "$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"

# The window manager's frame around the window named "Zorvan3" (the root's child that holds it), as
# "x y width height" with its border, or nothing while there is none or it is not mapped (a window the
# application made but has not shown yet).
frame_of_zorvan() {
    local id
    id=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null | awk '
        /^     0x/ { top = $1 }
        /"Zorvan3"/ { print top; exit }')
    [ -n "$id" ] || return 0
    DISPLAY=$display xwininfo -id "$id" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } /Border width/ { b = $NF } /Map State:/ { m = $NF }
        END { if (w != "" && m == "IsViewable") print x - b, y - b, w + 2 * b, h + 2 * b }'
}

# The frame once it fits the screen and has stood still for a second (the window fits itself once framed,
# which a loaded machine can make late), or, should it never fit, the last frame seen when the window manager
# has framed the window and a generous while has passed: the ceiling only ends a window that never fits.
settled_frame() { # screen-width screen-height
    local sw=$1 sh=$2 last="" now stable=0 end=$((SECONDS + 180))
    while [ $SECONDS -lt $end ]; do
        now=$(frame_of_zorvan)
        if [ -n "$now" ] && [ "$now" = "$last" ]; then
            stable=$((stable + 1))
            set -- $now
            [ $stable -ge 4 ] && [ "$3" -le "$sw" ] && [ "$4" -le "$sh" ] && break
        else
            stable=0
        fi
        last=$now
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
    done
    echo "$last"
}

failures=0
check() { # what screen-width screen-height frame
    local what=$1 sw=$2 sh=$3 frame=$4
    if [ -z "$frame" ]; then
        echo "FAIL: $what on ${sw}x$sh: no window"
        cat "$work/editor.log" "$work/app.log" 2>/dev/null | tail -5
        failures=$((failures + 1))
        return
    fi
    set -- $frame
    local x=$1 y=$2 w=$3 h=$4
    if [ "$w" -gt "$sw" ] || [ "$h" -gt "$sh" ]; then
        echo "FAIL: $what on ${sw}x$sh: the window with its frame is $w x $h"
        failures=$((failures + 1))
    else
        echo "ok: $what on ${sw}x$sh: $w x $h at $x,$y"
    fi
}

for screen in 640x480 800x600 1024x600 1280x800; do
    sw=${screen%x*}
    sh=${screen#*x}
    start_x_server -screen 0 "${screen}x24" >/dev/null 2>&1 || { echo "FAIL: no private X server started"; exit 1; }
    start_window_manager twm "$work" || exit 1

    # As wide as it goes: plugin-host asks for 4000 pixels, as a user's drag does. It holds its window open
    # after its snapshot until this check has measured the frame and says so on its input.
    rm -f "$work/hold"
    mkfifo "$work/hold"
    exec 3<>"$work/hold"
    DISPLAY=$display "$host" editor "$plugin" --png "$work/editor.png" --view extended --width 4000 --hold \
        <"$work/hold" >"$work/editor.log" 2>&1 &
    pid=$!
    end=$((SECONDS + 300))
    until grep -q '^holding the window' "$work/editor.log"; do
        kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ] || break
        sleep 0.1
    done
    check "editor" "$sw" "$sh" "$(settled_frame "$sw" "$sh")"
    echo >&3
    exec 3>&-
    wait "$pid" 2>/dev/null
    pid=

    DISPLAY=$display "$app" >"$work/app.log" 2>&1 &
    pid=$!
    check "Standalone" "$sw" "$sh" "$(settled_frame "$sw" "$sh")"
    stop_all
done
[ "$failures" -eq 0 ] || exit 1
echo "every window fits its screen"
