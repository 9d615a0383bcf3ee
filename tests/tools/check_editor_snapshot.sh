#!/usr/bin/env bash
# Opens the plug-in's editor through plugin-host on a private X server with a window manager, as a host
# would, and checks the snapshot it writes.
set -u
host=$1
plugin=$2
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is not installed"; exit 1; }
command -v twm >/dev/null || { echo "FAIL: twm is not installed"; exit 1; }

out=$(mktemp -d)
display=":$((500 + RANDOM % 400))"
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# twm's own default fonts are missing on a minimal system: the X server's built-in "fixed" serves.
printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' >"$out/twmrc"
trap 'kill $wm $xvfb 2>/dev/null; wait $wm $xvfb 2>/dev/null; rm -rf "$out"' EXIT
for _ in $(seq 50); do DISPLAY=$display xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display twm -f "$out/twmrc" >/dev/null 2>&1 &
wm=$!
sleep 0.5

export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"
mkdir -p "$HOME"
DISPLAY=$display "$host" editor "$plugin" --png "$out/shot.png" --skin 2 --width 800 >"$out/log.txt" 2>&1 \
    || { echo "FAIL: plugin-host editor exited with $?"; cat "$out/log.txt"; exit 1; }
cat "$out/log.txt"
[ -s "$out/shot.png" ] || { echo "FAIL: no snapshot"; exit 1; }
# PNG header: width and height at bytes 16 and 20.
width=$(od -An -tu1 -j16 -N4 "$out/shot.png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
height=$(od -An -tu1 -j20 -N4 "$out/shot.png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
echo "snapshot: $width x $height"
[ "$width" -eq 800 ] || { echo "FAIL: the snapshot is $width wide, not 800"; exit 1; }
[ "$height" -gt 0 ] || { echo "FAIL: an empty snapshot"; exit 1; }
# The private settings copy is gone and the user's settings were not written.
[ ! -e "$XDG_CONFIG_HOME/Tarvik" ] || { echo "FAIL: the user's settings folder was written"; exit 1; }
echo "editor snapshot written"
