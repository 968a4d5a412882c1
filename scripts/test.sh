#!/usr/bin/env bash
# Builds kestravo and runs every test: installs what is missing, configures with warnings as
# errors, builds, and runs ctest on an X display (a private Xvfb when there is none).
#
# Two builds are tested. The sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in "$build-asan") runs the whole suite again with every program
# instrumented, the real kestravo under the end-to-end tests included, and runs the bitmap
# fuzzer for a minute. The main build's tests run last, so the output ends with their summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_BUILD_DIR:-$root/build}"
sanitized="$build-asan"

"$root/scripts/setup.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_WERROR=ON \
    -DKESTRAVO_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$sanitized" --parallel "$(nproc)"

source "$root/scripts/display.sh"
ensure_display
ctest --test-dir "$sanitized" --output-on-failure --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
