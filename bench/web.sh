#!/usr/bin/env bash
# The web page's figures for docs/performance.md: builds the page, the same page without its
# batcher, and the baseline page (the window only cleared and swapped) with emscripten,
# installs the browser driver (tools/browser), and prints for all three in headless Chromium
# the JavaScript time per frame, the GPU process's CPU time and the wall-clock time between
# frames, and for the two pages the WebGL calls and draws of one frame; then, for the page and
# the baseline page, the bytes each transfers (as they are and as sent) and the time from the
# navigation to its first frame, and the same for the page's second visit, answered by its
# service worker from its cache with the server gone, against its first (web_page_load.mjs).
#
#   bench/web.sh [--rounds N] [--frames N]     (the frame figures' rounds and frames)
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
node "$root/bench/web_frame_cost.mjs" "$page" "$build/unbatched-page" "$build/baseline-page" "$@"
echo
node "$root/bench/web_page_load.mjs" "$page" "$build/baseline-page"
echo "- load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
