# Sourced by the run and benchmark scripts: makes sure an X display is reachable, starting a
# private Xvfb (with Mesa's software GL) when there is none, and stopping it again on exit.
# (The tests never use it: each starts a private display of its own.)
# After sourcing, KESTRAVO_VIRTUAL_DISPLAY is 1 when the display is a virtual one.

KESTRAVO_VIRTUAL_DISPLAY=0

display_reachable() {
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

start_virtual_display() {
    local number=90
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    # Large enough for the benchmarks' biggest window.
    Xvfb ":$number" -screen 0 2048x1536x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    KESTRAVO_XVFB_PID=$!
    trap 'kill "$KESTRAVO_XVFB_PID" 2>/dev/null || true' EXIT
    export DISPLAY=":$number"
    for _ in $(seq 1 100); do
        if xdpyinfo >/dev/null 2>&1; then
            KESTRAVO_VIRTUAL_DISPLAY=1
            return 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start on :$number" >&2
    return 1
}

ensure_display() {
    display_reachable || start_virtual_display
}
