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
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

fail() {
    echo "FAIL: $*"
    echo "--- windows"; xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -40
    echo "--- application output"; cat "$work/app.log"
    exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited"
        sleep 0.1
    done
    return 1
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

wait_for 300 is_viewable Zorvan3 || fail "no Zorvan3 window after 30 s"
window=$(window_named Zorvan3)
[ -n "$window" ] || fail "xdotool does not find the Zorvan3 window"
echo "Standalone window is shown"

# The options button sits at the left of the title bar; the menu opens at the mouse with
# "Audio/MIDI Settings..." as its first item.
xdotool mousemove --window "$window" 30 14 click 1
# On a busy machine the menu can take longer than a fixed pause to map: wait for it, then give it a moment to
# take the mouse.
wait_for 100 is_viewable menu || fail "the options menu did not open within 10 s"
sleep 0.5
xdotool mousemove_relative 40 14
sleep 0.3
xdotool click 1
# A menu takes no click in its first moments, and a busy machine can hand it the click before it is ready for
# it: a click that the open menu did not take is repeated once, as a user would.
if ! wait_for 50 is_viewable "Audio/MIDI Settings" && is_viewable menu; then
    echo "the menu is still open after 5 s: clicking its first item again"
    xdotool click 1
fi
wait_for 100 is_viewable "Audio/MIDI Settings" || fail "the settings window did not open within 10 s"
geometry=$(xwininfo -id "$(window_named "Audio/MIDI Settings")" | sed -n 's/^ *Width: *//p;s/^ *Height: *//p' | tr '\n' ' ')
echo "settings window is shown: $geometry"
read -r width height <<<"$geometry"
[ "$width" -ge 600 ] && [ "$height" -ge 150 ] || fail "the settings window is only $width x $height"

xdotool key Escape
wait_for 100 is_hidden "Audio/MIDI Settings" || fail "Escape did not close the settings window within 10 s"
echo "Escape closed the settings window"
kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited"
echo "the Standalone still runs"
