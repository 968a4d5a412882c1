#!/usr/bin/env bash
# The web page's figures for docs/performance.md: builds the page, the same page without its
# batcher, and the baseline page (the window only cleared and swapped) with emscripten,
# installs the browser driver (tools/browser), and prints for all three in headless Chromium
# the JavaScript time per frame, the GPU process's CPU time and the wall-clock time between
# frames, and for the two pages the WebGL calls and draws of one frame.
#
#   bench/web.sh [--rounds N] [--frames N]
#
# It takes a few minutes: without a GPU the page draws only a few frames a second. It
# measures; nothing in it passes or fails on a time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_WEB_BENCH_DIR:-$root/build-web}"

page="$("$root/scripts/web.sh" --build --build-dir "$build" | tail -n 1)"
cmake --build "$build" --target kestravo-web-unbatched kestravo-web-baseline >&2
(cd "$root/tools/browser" && npm ci --no-audit --no-fund >&2)

echo "- load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- sizes: $(cd "$page" && stat -c '%n %s bytes' index.html index.js index.wasm index.data |
    paste -sd ',' | sed 's/,/, /g'); the images gzipped:" \
    "$(gzip -9 -c "$page/index.data" | wc -c) bytes"
node "$root/bench/web_frame_cost.mjs" "$page" "$build/unbatched-page" "$build/baseline-page" "$@"
echo "- load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
