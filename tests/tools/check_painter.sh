#!/usr/bin/env bash
# Paints every picture again into a fresh folder and compares it with the build's: the same bytes, the same
# files, in a few seconds.
set -u
painter=$1
manifest=$2
built=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s%N)
"$painter" "$manifest" "$out/images" --jobs 2 >/dev/null || { echo "FAIL: the painter exited with $?"; exit 1; }
end=$(date +%s%N)
echo "painted $(find "$out/images" -type f | wc -l) files in $(( (end - start) / 1000000 )) ms"
diff -r "$built" "$out/images" >/dev/null || { echo "FAIL: a second run painted other bytes:"; diff -rq "$built" "$out/images" | head; exit 1; }
echo "identical"
