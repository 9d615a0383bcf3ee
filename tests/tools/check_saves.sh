#!/usr/bin/env bash
# A save on any thread of a host's, while others save and restore, returns one whole project: thousands of
# saves on three threads beside restores of four projects (VST2 on threads of the host's, VST3 on the message
# thread), each compared byte for byte with the projects as the instance saves them.
#   check_saves.sh PLUGIN-HOST PLUGIN SAVES [SEED]
set -u
host=$1
plugin=$2
saves=$3
seed=${4:-1}
# Never the real settings file or patches: the plug-in writes the settings at every save.
source "$(dirname "$0")/private_home.sh"

"$host" saves "$plugin" --saves "$saves" --seed "$seed" >"$out/log.txt" 2>&1
status=$?
cat "$out/log.txt"
[ $status -eq 0 ] || { echo "FAIL: plugin-host saves exited with $status"; exit 1; }
grep -q '^saves: every save held a whole project' "$out/log.txt" || { echo "FAIL: no verdict"; exit 1; }
