#!/usr/bin/env bash
# Builds kestravo and runs every test: installs what is missing, configures with warnings as
# errors, builds, and runs ctest. Every test that needs X starts a private virtual display of
# its own (Xvfb): nothing is shown or typed on the screen of whoever runs this.
#
#   scripts/test.sh            the whole suite, in both builds
#   scripts/test.sh --stress   the same with every core kept busy by stress-ng meanwhile, to
#                              see that the tests hold on a loaded machine
#
# Two builds are tested. The sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in "$build-asan") runs the suite again with every program
# instrumented, the real kestravo under the end-to-end tests included, and runs the bitmap
# fuzzer for a minute. The main build's tests run last, so the output ends with their summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_BUILD_DIR:-$root/build}"
sanitized="$build-asan"
jobs="$(nproc)"
# The kinds of tests that only the main build runs: a package, a web page or the pictures of the
# frame tour made from an instrumented program are not what anyone installs or reads.
plain_only='^(package|browser|docs)$'

stress=0
case "${1:-}" in
"") ;;
--stress) stress=1 ;;
*)
    echo "usage: $0 [--stress]" >&2
    exit 2
    ;;
esac

"$root/scripts/setup.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
cmake -S "$root" -B "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_WERROR=ON \
    -DKESTRAVO_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$sanitized" --parallel "$jobs"

if [ "$stress" -eq 1 ]; then
    echo "Keeping $jobs cores busy with stress-ng while the tests run."
    stress-ng --cpu "$jobs" --quiet &
    stress_pid=$!
    trap 'kill "$stress_pid" 2>/dev/null || true' EXIT
fi

ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" --label-exclude "$plain_only"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
