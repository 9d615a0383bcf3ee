#!/usr/bin/env bash
# A host that honours the reported tail renders that long after the last note and no longer. The factory
# patches whose macros reach the delay's feedback or the envelope's release, played with each macro in turn
# at its top, have faded below -90 dBFS by then: the tail counts what the macros add.
set -u
host=$1
plugin=$2
# Never the real settings file or patches.
source "$(dirname "$0")/private_home.sh"

failed=0
fail() { echo "FAIL: $*"; cat "$out/tail.txt"; failed=1; }
value() { sed -nE "s/^$1: (-?[0-9.]+).*/\1/p" "$out/tail.txt"; }

# A low rate keeps the two dozen renders cheap, also under the sanitizers; the tail is a time, not a count.
for patch in "Pluck Echo" "Space Echo Lead" "Techno Chord" "Init" "Rubber Bass" "Sub Floor"; do
    for macro in 1 2 3 4; do
        if ! "$host" tail "$plugin" --rate 16000 --block 1024 --patch "$root/Resources/Patches/$patch.xml" \
            --set "Macro $macro=1" >"$out/tail.txt" 2>&1; then
            fail "$patch, macro $macro: plugin-host tail failed"
            continue
        fi
        grep -qx "patch: $patch" "$out/tail.txt" || { fail "the instance did not take the patch $patch"; continue; }
        echo "$patch, macro $macro: tail $(value 'tail length') s, past it $(value 'peak past tail') dBFS"
        awk "BEGIN { exit !($(value 'peak while held') > -40.0) }" || fail "$patch, macro $macro: the chord is silent"
        awk "BEGIN { exit !($(value 'peak past tail') < -90.0) }" || fail "$patch, macro $macro: sound past the reported tail"
    done
done
[ "$failed" = 0 ] || exit 1
echo "tail check passed"
