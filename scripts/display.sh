# Sourced by the run and benchmark scripts: tells whether an X display is reachable. (Where
# none is, they run on a private one: the screenshot tool's, or tools/private_display.cpp's.)

display_reachable() {
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
