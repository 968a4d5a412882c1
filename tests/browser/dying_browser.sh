#!/bin/sh
# A browser that crashes as it starts, standing in for one of the harness's (launch_test.mjs
# names it in KESTRAVO_CHROMIUM, KESTRAVO_FIREFOX or KESTRAVO_WEBKIT_DRIVER). It notes each
# start in the file DYING_BROWSER_STARTS. While the file DYING_BROWSER_DEATHS holds a number
# above 0, it counts it down and crashes, after its last words on its error output: at once, by
# SIGSEGV, or, when DYING_BROWSER_WAY is "after-announcing", after it has told where it listens
# (as Chromium and Firefox do), where nothing answers, as when a browser crashes right after:
# it then waits to be ended, so that the harness finds the address dead, never its output
# ended first. Otherwise it becomes the real browser, DYING_BROWSER_REAL, with the same
# arguments.
set -eu
echo started >>"$DYING_BROWSER_STARTS"
deaths=$(cat "$DYING_BROWSER_DEATHS")
if [ "$deaths" -gt 0 ]; then
    echo $((deaths - 1)) >"$DYING_BROWSER_DEATHS"
    echo "dying browser: crashing as told, $((deaths - 1)) more to come" >&2
    if [ "${DYING_BROWSER_WAY:-}" = after-announcing ]; then
        # What Chromium and Firefox print once they listen; port 1 answers no one.
        echo "DevTools listening on ws://127.0.0.1:1/devtools/browser/gone" >&2
        echo "WebDriver BiDi listening on ws://127.0.0.1:1" >&2
        exec sleep infinity
    fi
    kill -SEGV $$
fi
exec "$DYING_BROWSER_REAL" "$@"
