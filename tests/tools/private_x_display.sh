# Sourced by the editor checks: a private X server large enough for the editor at 150 %, with a window
# manager (without one a host's editor window reports BadAtom), a scratch folder in $out, and private
# home folders so the user's settings are neither read nor written. Everything stops and goes when the script exits.
# The window manager is twm, or the one ZORVAN_TEST_WINDOW_MANAGER names (see start_window_manager); what runs
# there finds its name in that variable.
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"

out=$(mktemp -d)
wm=
xvfb=
trap 'kill $wm $xvfb 2>/dev/null; wait $wm $xvfb 2>/dev/null; rm -rf "$out"' EXIT
start_x_server -screen 0 2560x1600x24 >/dev/null 2>&1 || { echo "FAIL: no private X server started"; exit 1; }
export ZORVAN_TEST_WINDOW_MANAGER=${ZORVAN_TEST_WINDOW_MANAGER:-twm}
start_window_manager "$ZORVAN_TEST_WINDOW_MANAGER" "$out" || exit 1

export HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share"
mkdir -p "$HOME"

# PNG header: width and height at bytes 16 and 20.
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}'; }
png_height() { od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}'; }
