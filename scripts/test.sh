#!/usr/bin/env bash
# Builds kestravo and runs every test: installs what is missing, configures with warnings as
# errors, builds, and runs ctest on an X display (a private Xvfb when there is none).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

source "$root/scripts/display.sh"
ensure_display
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
