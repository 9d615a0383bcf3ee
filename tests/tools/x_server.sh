# Sourced by the checks that start an X server of their own: start_x_server [Xvfb options...] starts Xvfb on
# a display no other server holds and sets display (":N") and xvfb (its process id), or fails; the caller
# stops it. Xvfb writes to the function's standard output and error.
# When two checks pick the same display at once, the server whose process id is not in the display's lock
# file exits, and its check tries another. The server counts as up once its socket is there and the lock
# file holds its process id; nothing connects to it to find out.
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is not installed"; exit 1; }

start_x_server() {
    local n
    xvfb=
    for _ in $(seq 20); do
        n=$((500 + RANDOM % 400))
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        # -noreset: by default the server resets when its last client leaves, dropping every atom a client
        # made; a window manager that connects while a probe's connection closes is then turned away.
        Xvfb ":$n" -nolisten tcp -noreset "$@" &
        xvfb=$!
        for _ in $(seq 2400); do # 120 s: a loaded machine can be slow to start a server
            kill -0 $xvfb 2>/dev/null || break
            [ -S "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] && break
            sleep 0.05
        done
        if kill -0 $xvfb 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
            display=":$n"
            return 0
        fi
        kill $xvfb 2>/dev/null
        wait $xvfb 2>/dev/null
        xvfb=
    done
    return 1
}

# start_window_manager NAME FOLDER starts a window manager on $display, its settings written into FOLDER, and
# sets wm (its process id) once the atoms a JUCE window takes only if they exist are all there, or fails. NAME
# is twm, which draws a title bar and borders around every window and reports none of them, or jwm, which
# reports its frame in _NET_FRAME_EXTENTS, as the desktops' window managers do.
# As it starts, the window manager makes those atoms, one request each; a window shown before the last of them
# sets a property named by atom 0 and fails with BadAtom. A loaded machine can take seconds between the first
# and the last. A window manager that connected before the new server listened, or ended for any other reason,
# is started again: without it every window fails.
start_window_manager() {
    local name=$1 folder=$2 command atoms missing atom log
    case "$name" in
    twm)
        # twm's own default fonts are missing on a minimal system: the X server's built-in "fixed" serves.
        # Without RandomPlacement twm asks for a new window to be placed by hand and holds the server until
        # then.
        printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\nRandomPlacement\n' \
            >"$folder/twmrc"
        command=(twm -f "$folder/twmrc")
        ;;
    jwm)
        # No tray, menus or programs of its own: windows and their frames only.
        printf '<?xml version="1.0"?>\n<JWM>\n</JWM>\n' >"$folder/jwmrc"
        command=(jwm -f "$folder/jwmrc")
        ;;
    *)
        echo "FAIL: no window manager named $name"
        return 1
        ;;
    esac
    command -v "$name" >/dev/null || { echo "FAIL: $name is not installed"; return 1; }
    log=$(mktemp)
    wm=
    for _ in $(seq 2400); do # 120 s
        if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
            [ -z "$wm" ] || wait "$wm" 2>/dev/null
            DISPLAY=$display "${command[@]}" >>"$log" 2>&1 &
            wm=$!
        fi
        atoms=$(DISPLAY=$display xlsatoms 2>/dev/null | cut -f2)
        missing=0
        for atom in WM_CHANGE_STATE WM_STATE WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW; do
            grep -qx "$atom" <<<"$atoms" || missing=1
        done
        # jwm makes its atoms at once, and manages windows once it names itself on the root window.
        [ "$name" != jwm ] || DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
            missing=1
        if [ $missing -eq 0 ] && kill -0 "$wm" 2>/dev/null; then
            rm -f "$log"
            return 0
        fi
        sleep 0.05
    done
    echo "FAIL: the window manager $name on $display did not start:"
    cat "$log"
    rm -f "$log"
    return 1
}
