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
        Xvfb ":$n" -nolisten tcp "$@" &
        xvfb=$!
        for _ in $(seq 100); do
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
