# Sourced by the plug-in checks that play factory patches: a scratch folder in $out, removed when the script
# exits, private home folders (the user's settings and patches are neither read nor written) that hold the
# factory patches where the plug-in looks for them, and $root, the project's folder.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches"
cp "$root"/Resources/Patches/*.xml "$XDG_DATA_HOME/Tarvik/Zorvan3/Patches/"
