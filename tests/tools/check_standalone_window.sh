#!/usr/bin/env bash
# Starts the Standalone on a private X server and waits for its window to appear.
set -u
app=$1
archive=$2
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is not installed"; exit 1; }

source "$(dirname "$0")/x_server.sh"
app_pid=
xvfb=
trap '[ -n "$app_pid" ] && kill $app_pid 2>/dev/null; wait $app_pid 2>/dev/null; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
# A display of its own: on one that another check's server holds, the window found could be another's.
start_x_server -screen 0 1600x1000x24 >/dev/null 2>&1 || { echo "FAIL: no private X server started"; exit 1; }

home=$(mktemp -d)
# The resource archive where tools/setup.sh installs it.
installed=$home/.local/share/Tarvik/Zorvan3/data.cpt4
mkdir -p "$(dirname "$installed")"
cp "$archive" "$installed"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share DISPLAY=$display "$app" >"$home/app.log" 2>&1 &
app_pid=$!

for _ in $(seq 1 240); do
    if DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '"Zorvan3"'; then
        echo "Standalone window is shown"
        found=0
        for fd in /proc/"$app_pid"/fd/*; do
            [ "$(readlink "$fd")" = "$installed" ] && found=1
        done
        [ $found = 1 ] || { echo "FAIL: the Standalone did not open its resource archive $installed"; exit 1; }
        echo "Standalone holds its resource archive open"
        kill "$app_pid"; wait "$app_pid" 2>/dev/null
        rm -rf "$home"
        exit 0
    fi
    kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the Standalone exited"; cat "$home/app.log"; exit 1; }
    sleep 0.5
done
echo "FAIL: no Zorvan3 window after 120 s"
DISPLAY=$display xwininfo -root -tree
cat "$home/app.log"
exit 1
