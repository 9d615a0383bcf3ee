#!/usr/bin/env bash
# A project restored through the plug-in format as a host restores it is the instance's when the call
# returns: after a program change, after another restore, on a fresh instance and while the message thread is
# busy, ten tries each, every value the host reads is the project's at once, none changes afterwards, and the
# plug-in reports no edit to the host.
#   check_restore_first.sh PLUGIN-HOST PLUGIN [TRIES]
set -u
host=$1
plugin=$2
tries=${3:-10}
# Never the real settings file or patches: the check writes both.
source "$(dirname "$0")/private_home.sh"

# Shown as it comes: a check stopped by its time limit still shows the cases it finished.
"$host" restorefirst "$plugin" --tries "$tries" 2>&1 | tee "$out/log.txt"
status=${PIPESTATUS[0]}
[ $status -eq 0 ] || { echo "FAIL: plugin-host restorefirst exited with $status"; exit 1; }
grep -q '^restorefirst: every restore was finished when it returned' "$out/log.txt" || { echo "FAIL: no verdict"; exit 1; }
echo "every restore was finished when it returned"
