#!/usr/bin/env bash
# Runs a command on the private X server with a window manager that the editor checks use, then stops the
# server. The command finds the display in DISPLAY and ZORVAN_TEST_ON_PRIVATE_DISPLAY set.
set -u
source "$(dirname "$0")/private_x_display.sh"
DISPLAY=$display ZORVAN_TEST_ON_PRIVATE_DISPLAY=1 "$@"
status=$?
exit $status
