#!/usr/bin/env bash
# A host that loads a project builds its instances at once, each on a thread of its own: both builds
# return, in every format (an instance that waited for the other thread's message loop once hung the host).
#   check_concurrent_build.sh PLUGIN-HOST PLUGIN...
set -u
host=$1
shift
# Never the real settings file or patches.
source "$(dirname "$0")/private_home.sh"

status=0
for plugin in "$@"; do
    "$host" concurrent "$plugin" --instances 2 --timeout 240 || { echo "FAIL: $plugin"; status=1; }
done
[ "$status" = 0 ] && echo "concurrent build check passed"
exit $status
