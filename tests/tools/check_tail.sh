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
fail() { echo "FAIL: $*"; cat "$out/run.txt"; failed=1; }
value() { sed -nE "s/^$1: (-?[0-9.]+).*/\1/p" "$out/run.txt"; }

# A low rate keeps the two dozen renders cheap, also under the sanitizers; the tail is a time, not a count.
# One instance per patch plays the four runs, each from the patch restored anew.
for patch in "Pluck Echo" "Space Echo Lead" "Techno Chord" "Init" "Rubber Bass" "Sub Floor"; do
    if ! "$host" tail "$plugin" --rate 16000 --block 1024 --patch "$root/Resources/Patches/$patch.xml" \
        --each "Macro 1=1;Macro 2=1;Macro 3=1;Macro 4=1" >"$out/tail.txt" 2>&1; then
        cp "$out/tail.txt" "$out/run.txt"
        fail "$patch: plugin-host tail failed"
        continue
    fi
    for macro in 1 2 3 4; do
        sed -n "/^run: Macro $macro=1\$/,/^peak past tail/p" "$out/tail.txt" >"$out/run.txt"
        grep -qx "patch: $patch" "$out/run.txt" || { fail "$patch, macro $macro: the instance did not take the patch"; continue; }
        echo "$patch, macro $macro: tail $(value 'tail length') s, past it $(value 'peak past tail') dBFS"
        awk "BEGIN { exit !($(value 'peak while held') > -40.0) }" || fail "$patch, macro $macro: the chord is silent"
        awk "BEGIN { exit !($(value 'peak past tail') < -90.0) }" || fail "$patch, macro $macro: sound past the reported tail"
    done
done
# Released notes that sound on for ever (keys held by "Hold", an ADSR that repeats by itself): the host is
# told to play on for ever, and the chord is indeed still there a second after its release.
if ! "$host" tail "$plugin" --rate 16000 --block 1024 --patch "$root/Resources/Patches/Init.xml" \
    --each "Hold=1;ADSR Auto Repeat=1" >"$out/tail.txt" 2>&1; then
    cp "$out/tail.txt" "$out/run.txt"
    fail "Init: plugin-host tail failed"
fi
for setting in "Hold=1" "ADSR Auto Repeat=1"; do
    sed -n "/^run: $setting\$/,/^peak a second past release\|^peak past tail/p" "$out/tail.txt" >"$out/run.txt"
    echo "Init, $setting: $(grep '^tail length' "$out/run.txt"), $(grep '^peak a second' "$out/run.txt")"
    grep -qx "tail length: infinite" "$out/run.txt" || fail "Init, $setting: notes that never end, a tail that does"
    awk "BEGIN { exit !($(value 'peak a second past release') > -60.0) }" ||
        fail "Init, $setting: the chord has ended a second after its release"
done
[ "$failed" = 0 ] || exit 1
echo "tail check passed"
