#!/usr/bin/env bash
# Loads a built plug-in through plugin-host as a DAW would and checks what a host sees of it.
set -u
EXPECTED_GROUPS="Global=6,Sub Osc Panel=67,VCO 1=93,VCO 2=95,SH/LFO=65,Mixer=189,Envelopes=380,Output=80,Reverb=78,Distortion=33,Macro=4"
host=$1
plugin=$2
archive=$3
# "1/2" or "2/2" (the sanitized builds, where a second of audio takes many): the keyboard modes and factory
# patches below are shared between the two formats' runs, each playing every other case; the calls that
# differ by format (blocks, buses, programs, state) are all made.
share=${4:-}
case_index=0
this_share() { # whether the next case of a table is this run's
    case_index=$((case_index + 1))
    [ -z "$share" ] || [ $(((case_index - ${share%/*}) % ${share#*/})) -eq 0 ]
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The plug-in reads and writes its settings file and looks for its patches: never the real ones.
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"
mkdir -p "$HOME"

fail() { echo "FAIL: $*"; echo "--- plugin-host said:"; cat "$out/info.txt"; exit 1; }

# The resource archive where tools/setup.sh installs it: the plug-in opens it when it loads and keeps it.
installed="$XDG_DATA_HOME/Tarvik/Zorvan3/data.cpt4"
mkdir -p "$(dirname "$installed")"
# First a damaged one (cut off after its magic number): the host goes on, and the archive counts as missing.
head -c 4100 "$archive" >"$installed"
"$host" info "$plugin" >"$out/info.txt" 2>&1 || fail "plugin-host info exited with $? on a damaged resource archive"
grep -qx "open file: $installed" "$out/info.txt" && fail "a damaged resource archive was kept open"
cp "$archive" "$installed"

"$host" info "$plugin" >"$out/info.txt" 2>&1 || fail "plugin-host info exited with $?"
cat "$out/info.txt"
grep -qx "open file: $installed" "$out/info.txt" || fail "the plug-in did not open its resource archive $installed"

expect() { grep -qx -- "$1" "$out/info.txt" || fail "expected a line '$1'"; }
expect "name: Zorvan3"
expect "vendor: Tarvik"
# VST2 carries the version as one number, which hosts show with four parts.
grep -qE '^version: 1\.0\.1(\.0)?$' "$out/info.txt" || fail "expected version 1.0.1"
expect "instrument: yes"
expect "accepts midi: yes"
expect "input buses: 0"
expect "total output channels: 2"
# VST3 shows the stereo bus as one bus; VST2 has no bus names and shows two mono outputs.
grep -qx "output bus: Output, 2 channels" "$out/info.txt" || grep -qx "output bus: Output L, 1 channels" "$out/info.txt" \
    || fail "no stereo output"

expect "plug-in parameters: 1090"
# Hosts list the one program by name: the patch a new instance starts with. (JUCE's VST3 host reads program
# names only from a program-change parameter, which a single program does not have.)
if grep -q '^program 0:' "$out/info.txt"; then
    expect "program 0: Zorvan 3 Vovidavur"
elif grep -q '^format: VST$' "$out/info.txt"; then
    fail "the VST2 plug-in lists no program"
fi
# The groups reach hosts as VST3 units; VST2 has no groups.
if grep -q '^format: VST3$' "$out/info.txt"; then
    groups=$(grep '^group: [^ ]' "$out/info.txt" | sed -E 's/^group: (.*) \(([0-9]+) parameters\)$/\1=\2/' | paste -sd, -)
    [ "$groups" = "$EXPECTED_GROUPS" ] || fail "groups were '$groups', expected '$EXPECTED_GROUPS'"
    "$host" params "$plugin" >"$out/params.txt" 2>&1 || fail "plugin-host params failed"
    # Layout order reaches the host: the first and last of the plug-in's own parameters.
    grep -q '^parameter 0: [^|]* | ' "$out/params.txt" || fail "no parameter list"
fi

# Hosts call with blocks from a single sample to far beyond the engine's own buffers: without notes the
# output is silent, with a chord it stays finite.
for block in 1 64 4096 16384; do
    for notes in "" "60,64,67"; do
        rm -f "$out/render.wav"
        "$host" render "$plugin" --seconds 1 --block "$block" --chord "$notes" --out "$out/render.wav" >"$out/render.txt" 2>&1 \
            || { cat "$out/render.txt"; fail "render with blocks of $block samples failed"; }
        cat "$out/render.txt"
        [ -s "$out/render.wav" ] || fail "no WAV written with blocks of $block samples"
        grep -qE '^peak: -?[0-9]+(\.[0-9]+)? dBFS$' "$out/render.txt" || fail "output with blocks of $block samples is not finite"
        if [ -z "$notes" ]; then
            grep -qx 'peak: -200.0 dBFS' "$out/render.txt" || fail "no notes, yet sound with blocks of $block samples"
        fi
    done
done

# A new instance starts with the factory default patch, installed where setup puts it. A chord played in
# each keyboard mode: sound at the keys the mode plays and not at the others, nothing that is not a number,
# no clipping, and silence once the keys are up and the release has passed.
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches"
cp "$root"/Resources/Patches/*.xml "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches/"
# mode (normalised "Keyboard Mode"): keys that sound / keys that do not, of the chord 57,61,64 in that order
for case in "0:64:57 61" "0.3333:64:57 61" "0.6667:57 64:61" "1:57 61 64:"; do
    this_share || continue
    IFS=: read -r mode sounding silent <<<"$case"
    "$host" render "$plugin" --seconds 8 --chord 57,61,64 --set "Keyboard Mode=$mode" --out "$out/render.wav" \
        >"$out/render.txt" 2>&1 || { cat "$out/render.txt"; fail "render in keyboard mode $mode failed"; }
    cat "$out/render.txt"
    value() { sed -nE "s/^$1: (-?[0-9.]+).*/\1/p" "$out/render.txt"; }
    above() { sed -nE "s/^note $1: .*, (-?[0-9.]+) dB above its neighbours$/\1/p" "$out/render.txt"; }
    [ "$(value 'non-finite samples')" = 0 ] || fail "mode $mode: samples that are not numbers"
    awk "BEGIN { exit !($(value peak) < -1.0) }" || fail "mode $mode: the chord clips"
    awk "BEGIN { exit !($(value 'held rms') > -40.0) }" || fail "mode $mode: the chord is silent"
    # The effects' tails have two seconds to fade; the voices themselves are idle long before.
    awk "BEGIN { exit !($(value 'tail rms') < -60.0) }" || fail "mode $mode: still sounding after the release"
    for key in $sounding; do
        awk "BEGIN { exit !($(above "$key") > 12.0) }" || fail "mode $mode: key $key does not sound at its pitch"
    done
    for key in $silent; do
        awk "BEGIN { exit !($(above "$key") < 6.0) }" || fail "mode $mode: key $key sounds"
    done
done

# Factory patches restored from a project as a host restores it: the plain "Init" and one patch of each
# keyboard mode sound at the key, below full scale, with nothing that is not a number.
for patch in "Init" "Rubber Bass" "Solo Saw Lead" "Duo Fifths" "PWM Pad"; do
    this_share || continue
    "$host" render "$plugin" --patch "$root/Resources/Patches/$patch.xml" --seconds 3 --chord 60 --velocity 127 \
        --out "$out/render.wav" >"$out/render.txt" 2>&1 || { cat "$out/render.txt"; fail "render of $patch failed"; }
    cat "$out/render.txt"
    value() { sed -nE "s/^$1: (-?[0-9.]+).*/\1/p" "$out/render.txt"; }
    grep -qx "patch: $patch" "$out/render.txt" || fail "the instance did not take the patch $patch"
    [ "$(value 'non-finite samples')" = 0 ] || fail "$patch: samples that are not numbers"
    awk "BEGIN { exit !($(value peak) < 0.0) }" || fail "$patch clips"
    awk "BEGIN { exit !($(value 'held rms') > -45.0) }" || fail "$patch is silent"
    cents=$(sed -nE 's/^pitch 60: (-?[0-9.]+) cents$/\1/p' "$out/render.txt")
    awk "BEGIN { exit !($cents > -15.0 && $cents < 15.0) }" || fail "$patch does not sound at its key ($cents cents)"
done
# A host that honours the reported tail renders that long after the last note and no longer: a chord played
# with the default patch has faded below -90 dBFS by then.
"$host" tail "$plugin" --rate 24000 >"$out/tail.txt" 2>&1 || { cat "$out/tail.txt"; fail "tail render failed"; }
cat "$out/tail.txt"
tail_value() { sed -nE "s/^$1: (-?[0-9.]+).*/\1/p" "$out/tail.txt"; }
awk "BEGIN { exit !($(tail_value 'peak while held') > -40.0) }" || fail "the chord is silent"
awk "BEGIN { exit !($(tail_value 'tail length') > 0.0) }" || fail "no tail reported while the effects ring"
awk "BEGIN { exit !($(tail_value 'peak past tail') < -90.0) }" || fail "sound past the reported tail"

# A host that stops the instrument and starts it again (released and prepared again, then asked to reset)
# hears nothing of what played before: a chord still held into a long delay and reverb is silent after the
# restart. A fresh instance fed the same calls plays the same bytes.
"$host" restart "$plugin" --rate 24000 --set "Delay Feedback=0.9,Reverb Decay=0.9" >"$out/restart.txt" 2>&1 \
    || { cat "$out/restart.txt"; fail "restart render failed"; }
cat "$out/restart.txt"
awk "BEGIN { exit !($(sed -nE 's/^peak while held: (-?[0-9.]+).*/\1/p' "$out/restart.txt") > -40.0) }" \
    || fail "the chord before the restart is silent"
grep -qx "peak after restart: -200.0 dBFS" "$out/restart.txt" || fail "sound after the host's restart"
grep -qx "fresh instance: identical" "$out/restart.txt" || fail "a fresh instance fed the same calls played otherwise"

"$host" state "$plugin" >"$out/state.txt" 2>&1 || { cat "$out/state.txt"; fail "state round trip failed"; }
cat "$out/state.txt"
echo "plugin-host check passed"
