#!/usr/bin/env bash
# Validates the built VST3 and VST2 with a pluginval the developer built (not a dependency of the product or
# of CI): strictness 10, its tests shuffled, one run per seed, each with a private home and data folder that
# holds the resource archive. Logs go to build/test/pluginval/.
#   PLUGINVAL=/path/to/pluginval tools/pluginval.sh [SEEDS (1-12)] [FORMATS ("VST3 VST")]
# Without a DISPLAY each run gets a private X server with twm (an editor's window needs a window manager).
# Prints one line per run and fails when any run failed. Build build/test first (README, "Developer").
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
pv=${PLUGINVAL:-$(command -v pluginval)}
[ -x "$pv" ] || { echo "no pluginval: set PLUGINVAL" >&2; exit 1; }
seeds=${1:-1-12}
formats=${2:-VST3 VST}
build=$root/build/test
art=$build/Zorvan3_artefacts/RelWithDebInfo
out=$build/pluginval
mkdir -p "$out"
failed=0
run() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else
        xvfb-run -a -s "-screen 0 2560x1600x24" sh -c 'twm >/dev/null 2>&1 & exec "$@"' run "$@"
    fi
}
for fmt in $formats; do
    case $fmt in
        VST3) plugin=$art/VST3/Zorvan3.vst3 ;;
        VST) plugin=$art/VST/Zorvan3.so ;;
        *) echo "unknown format $fmt" >&2; exit 1 ;;
    esac
    for seed in $(seq ${seeds%-*} ${seeds#*-}); do
        home=$(mktemp -d)
        mkdir -p "$home/data/Tarvik/Zorvan3" "$home/config"
        cp "$build/data.cpt4" "$home/data/Tarvik/Zorvan3/"
        log=$out/$fmt-seed$seed.log
        HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config run \
            "$pv" --strictness-level 10 --randomise --random-seed "$seed" --validate "$plugin" >"$log" 2>&1
        rc=$?
        rm -rf "$home"
        echo "$fmt seed $seed: exit $rc$(grep -a -m1 'FAILED' "$log" | sed 's/^/, /')"
        [ $rc -eq 0 ] || failed=1
    done
done
exit $failed
