#!/usr/bin/env bash
# Runs the seed writer into a scratch folder and checks that the seeds checked in under the corpus folder are
# exactly what it writes: the same files, byte for byte, and none besides.
set -u
tool=$1
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" "$work" >"$work/log" 2>&1 || { cat "$work/log"; fail "the seed writer exited with $?"; }
cat "$work/log"
for target in program_image legacy_preset; do
    [ -n "$(ls -A "$work/$target" 2>/dev/null)" ] || fail "no seeds written for $target"
    diff -r "$work/$target" "$corpus/$target" || fail "the seeds of $target in $corpus are not the writer's output"
done
echo "the checked-in seeds are the writer's output"
