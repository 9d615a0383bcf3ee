#!/usr/bin/env bash
# From a fresh clone to installed plug-ins: dependencies, a Release build, and the files put where
# hosts and the plug-in look for them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

bash "$root/tools/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAN_TESTS=OFF
cmake --build "$build" --target Zorvan3_VST3 Zorvan3_VST Zorvan3_Standalone ZorvanArchive

artefacts="$build/Zorvan3_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Zorvan3.vst3"
cp -R "$artefacts/VST3/Zorvan3.vst3" "$HOME/.vst3/"
install -m 755 "$artefacts/VST/Zorvan3.so" "$HOME/.vst/Zorvan3.so"
install -m 755 "$artefacts/Standalone/Zorvan3" "$HOME/.local/bin/Zorvan3"

# The factory patches, among them the default patch every new instance loads, and the resource archive of
# the editor's pictures go where the plug-in looks for shared data.
shared="${XDG_DATA_HOME:-$HOME/.local/share}/Tarvik/Zorvan3"
patches="$shared/Patches"
mkdir -p "$patches"
install -m 644 "$root"/Resources/Patches/*.xml "$patches/"
install -m 644 "$build/data.cpt4" "$shared/data.cpt4"

echo "Installed:"
echo "  VST3        $HOME/.vst3/Zorvan3.vst3"
echo "  VST2        $HOME/.vst/Zorvan3.so"
echo "  Standalone  $HOME/.local/bin/Zorvan3"
echo "  Patches     $patches"
echo "  Resources   $shared/data.cpt4"
