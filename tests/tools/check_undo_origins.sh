#!/usr/bin/env bash
# Through both plug-in formats as a host loads them, with the editor open in a window (on a private X
# server) and its CUTOFF dragged by the server's mouse: the host sets "VCO 1 Amp" through the format's own
# entry point, on the message thread and on a thread of its own, before, during and after each drag, and
# every UNDO and REDO (pressed by mouse) moves the cutoff alone and reports no edit to the host.
#   check_undo_origins.sh PLUGIN-HOST ARCHIVE PLUGIN...
set -u
host=$1
archive=$2
shift 2
source "$(dirname "$0")/private_x_display.sh"
# The editor draws from the resource archive where the plug-in looks for it.
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3"
cp "$archive" "$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"

for plugin in "$@"; do
    DISPLAY=$display "$host" undocheck "$plugin" --table >"$out/log.txt" 2>&1
    status=$?
    echo "== $(basename "$plugin")"
    cat "$out/log.txt"
    [ $status -eq 0 ] || { echo "FAIL: plugin-host undocheck --table exited with $status"; exit 1; }
    grep -q '^PASS: every UNDO' "$out/log.txt" || { echo "FAIL: no verdict"; exit 1; }
done
echo "every UNDO and REDO moved the user's drag alone and reported no edit"
