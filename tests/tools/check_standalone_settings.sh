#!/usr/bin/env bash
# Starts the Standalone on a private X server where no audio device exists, opens "Audio/MIDI Settings..."
# from its options menu with the mouse, checks that the settings window shows, and closes it with Escape:
# the application answers throughout. Every wait is bounded.
set -u
app=$1
for tool in Xvfb xdotool xwininfo; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
source "$(dirname "$0")/x_server.sh"
app_pid=
xvfb=
trap '[ -n "$app_pid" ] && kill $app_pid 2>/dev/null; wait $app_pid 2>/dev/null; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# A display of its own: another check's application on the same server would take the clicks.
start_x_server -screen 0 1600x1000x24 >/dev/null 2>&1 || { echo "FAIL: no private X server started"; exit 1; }
export DISPLAY=$display
end=$((SECONDS + 120))
until xwininfo -root >/dev/null 2>&1 || [ $SECONDS -ge $end ]; do sleep 0.1; done

fail() {
    echo "FAIL: $*"
    echo "--- windows"; xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -40
    echo "--- application output"; cat "$work/app.log"
    exit 1
}
# Waits up to $1 seconds for the command after it to succeed: a ceiling that only ends a hang, as a loaded
# machine can keep any window waiting for many seconds.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited"
        sleep 0.1
    done
}
# JUCE names its windows through _NET_WM_NAME, which xdotool reads and xwininfo -name does not.
window_named() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
map_state() {
    local id
    id=$(window_named "$1")
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Map State: *//p'
}
is_viewable() { [ "$(map_state "$1")" = IsViewable ]; }
is_hidden() { [ "$(map_state "$1")" != IsViewable ]; }

# No sound card, and an ALSA configuration that defines no devices either, even where the machine has them.
: >"$work/asound.conf"
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    ALSA_CONFIG_PATH=$work/asound.conf "$app" >"$work/app.log" 2>&1 &
app_pid=$!

wait_for 120 is_viewable Zorvan3 || fail "no Zorvan3 window after 120 s"
window=$(window_named Zorvan3)
[ -n "$window" ] || fail "xdotool does not find the Zorvan3 window"
echo "Standalone window is shown"

# The options button sits at the left of the title bar; the menu opens at the mouse with
# "Audio/MIDI Settings..." as its first item. A window or a menu takes no click in its first moments, and a busy
# machine can hand it the click before it is ready for it: a click that opened nothing is repeated, as a user
# would, on the button while no menu shows, on the item while the menu stays open.
end=$((SECONDS + 180))
menu_seen=
until is_viewable "Audio/MIDI Settings"; do
    [ $SECONDS -lt $end ] || fail "the settings window did not open within 180 s"
    if is_viewable menu; then
        menu_seen=1
        xdotool mousemove --window "$window" 70 28 click 1
        wait_for 5 is_hidden menu || true
    elif [ -z "$menu_seen" ]; then
        xdotool mousemove --window "$window" 30 14 click 1
        wait_for 10 is_viewable menu || true
    else
        sleep 0.1
    fi
done
geometry=$(xwininfo -id "$(window_named "Audio/MIDI Settings")" | sed -n 's/^ *Width: *//p;s/^ *Height: *//p' | tr '\n' ' ')
echo "settings window is shown: $geometry"
read -r width height <<<"$geometry"
[ "$width" -ge 600 ] && [ "$height" -ge 150 ] || fail "the settings window is only $width x $height"

xdotool key Escape
wait_for 120 is_hidden "Audio/MIDI Settings" || fail "Escape did not close the settings window within 120 s"
echo "Escape closed the settings window"
kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited"
echo "the Standalone still runs"
