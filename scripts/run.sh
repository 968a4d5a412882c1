#!/usr/bin/env bash
# Builds kestravo (Release) and starts it from data/, where its images are. Without a reachable
# X display it runs the demo on a private virtual display for a few hundred frames instead and
# saves a screenshot, so that a headless machine can still see what it draws.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_RELEASE_DIR:-$root/build-release}"
headless_frames=300 # frames to let the demo animate before the screenshot
headless_timeout=120 # seconds the screenshot may wait for them: a busy machine draws slowly

"$root/scripts/setup.sh" run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRAVO_BUILD_TESTS=OFF \
    -DKESTRAVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kestravo kestravo-screenshot >/dev/null

source "$root/scripts/display.sh"
if display_reachable; then
    cd "$root/data"
    exec "$build/kestravo" "$@"
fi

echo "No X display is reachable; running the demo on a virtual display for $headless_frames frames."
screenshot="$build/kestravo-screenshot.png"
"$build/tools/kestravo-screenshot" --private-display --timeout "$headless_timeout" \
    --program "$build/kestravo" --data "$root/data" --wait-frames "$headless_frames" "$screenshot"
echo "Screenshot saved: $screenshot"
