#!/usr/bin/env bash
# A project restored through the built plug-in over an instance that holds stale values (whole-number and
# on/off values between their steps, effect values moved while their section was locked, values set with no
# block since) plays a chord sample for sample as a fresh instance restoring the same project.
#   check_restore_over.sh PLUGIN-HOST PLUGIN
set -u
host=$1
plugin=$2
# Never the real settings file or patches.
source "$(dirname "$0")/private_home.sh"

"$host" restoreover "$plugin" >"$out/restore_over.txt" 2>&1
status=$?
grep -v '^Attempting to load\|^Creating VST\|^Initialising VST' "$out/restore_over.txt"
[ $status -eq 0 ] || { echo "FAIL: plugin-host restoreover exited with $status"; exit 1; }
grep -q '^restoreover: every project restored over stale values plays as a fresh restore$' "$out/restore_over.txt" ||
    { echo "FAIL: no verdict"; exit 1; }
