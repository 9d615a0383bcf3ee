#!/usr/bin/env bash
# Runs a check that needs no display with DISPLAY naming a private X server that goes away the moment a
# client connects to it, as a server on ":0" once did in the middle of a run. The check passes only when it
# passes and nothing it started connected: it does not depend on a display being there or not.
#   without_display.sh COMMAND ARGUMENTS...
set -u
source "$(dirname "$0")/x_server.sh"

audit=$(mktemp)
xvfb=
watcher=
trap 'kill $watcher $xvfb 2>/dev/null; wait $watcher $xvfb 2>/dev/null; rm -f "$audit"' EXIT
# Level 2 writes every connection to the audit trail.
start_x_server -audit 2 -screen 0 640x480x24 >/dev/null 2>"$audit" || { echo "FAIL: no X server started"; exit 1; }

# The server stops at the first connection.
(
    while kill -0 $xvfb 2>/dev/null; do
        grep -q ' connected from ' "$audit" && { kill $xvfb; break; }
        sleep 0.05
    done
) &
watcher=$!

DISPLAY=$display "$@"
status=$?
if grep -q ' connected from ' "$audit"; then
    echo "FAIL: a process of this check connected to the display $display, which then went away:"
    grep ' connected from ' "$audit"
    status=1
fi
exit $status
