#!/usr/bin/env bash
# Builds the benchmarks and prints every figure of docs/performance.md for this machine:
#
#   1. the machine: CPU, cores, load, the GL renderer;
#   2. the program's own CPU cost per frame, against GL that does nothing (Google Benchmark);
#   3. frame time (the mean, and the median, 99th percentile and worst single frame), page
#      faults per frame, start-up and peak memory of kestravo beside its baseline and floor
#      programs: in the window as it opens, then resized to two larger sizes
#      (bench/framebench.cpp);
#   4. the instructions of one frame of kestravo and of the floor program, split between the
#      program, the GL stack and llvmpipe's rasteriser (bench/callgrind.sh).
#
#   bench/run.sh [--xvfb] [--quick] [--no-callgrind] [FRAMEBENCH OPTIONS...]
#
#   --xvfb          measure on a private virtual display even when one is reachable: other
#                   windows on a shared display take CPU time and can cover ours
#   --quick         one round, shorter measurements: a check that everything works, not figures
#   --no-callgrind  skip the instruction counts (they need valgrind and take about a minute)
#
# Other options go to kestravo-framebench, e.g. --rounds 9, --sizes 800x600 (the sizes after
# the window as opened), or
# --also before=/path/to/another/kestravo to measure a second build in the same rounds.
# Without a reachable X display it runs on a private Xvfb (tools/private_display.cpp, the
# tests' own), as with --xvfb. It takes about four minutes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_BENCH_DIR:-$root/build-bench}"

arguments=("$@") # for running again on a private display
private_display=0
callgrind=1
framebench_options=()
cpubench_repetitions=5
while [ $# -gt 0 ]; do
    case "$1" in
    --xvfb) private_display=1 ;;
    --quick)
        framebench_options+=(--rounds 1 --measure 0.5 --warm-up 0.2)
        cpubench_repetitions=1
        ;;
    --no-callgrind) callgrind=0 ;;
    *) framebench_options+=("$1") ;;
    esac
    shift
done

# The largest window measured, 1920x1080 at the program's place, fits on this screen.
private_screen=2048x1536

# Measuring on a private display: this script runs again there, once the display is up.
if [ -z "${KESTRAVO_XVFB_PID:-}" ]; then
    "$root/scripts/setup.sh" test
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRAVO_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --parallel "$(nproc)" \
        --target kestravo-framebench kestravo-cpubench kestravo-private-display \
        kestravo-swap-log >/dev/null
    source "$root/scripts/display.sh"
    if [ "$private_display" -eq 1 ] || ! display_reachable; then
        exec "$build/tools/kestravo-private-display" --screen "$private_screen" "$0" "${arguments[@]}"
    fi
fi

echo "## Machine"
echo
echo "- CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
    "$(nproc) cores available"
echo "- load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
if command -v glxinfo >/dev/null; then
    echo "- GL: $(glxinfo -B | sed -n 's/^OpenGL renderer string: //p');" \
        "$(glxinfo -B | sed -n 's/^OpenGL version string: //p')"
else
    echo "- GL: glxinfo not found (Debian: apt-get install mesa-utils)"
fi
echo "- display: $DISPLAY, $(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\).*/\1/p')" \
    "$([ -n "${KESTRAVO_XVFB_PID:-}" ] && echo '(a private Xvfb)')"

echo
echo "## The program's own CPU cost, GL calls doing nothing"
echo
echo "Median of $cpubench_repetitions repetitions; CPU time per call."
echo
"$build/bench/kestravo-cpubench" --benchmark_repetitions="$cpubench_repetitions" \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -v -E '_(mean|stddev|cv) '

# On a private display the X server does nothing but copy our frames to the screen, so its
# CPU time is part of what a frame costs.
if [ -n "${KESTRAVO_XVFB_PID:-}" ]; then
    framebench_options+=(--server-pid "$KESTRAVO_XVFB_PID")
fi
echo
echo "## Frame time, start-up and memory"
echo
"$build/bench/kestravo-framebench" "${framebench_options[@]}"

if [ "$callgrind" -eq 1 ]; then
    echo
    echo "## Instructions per frame"
    echo
    if command -v valgrind >/dev/null; then
        kestravo_counts="$("$root/bench/callgrind.sh" "$build/kestravo")"
        floor_counts="$("$root/bench/callgrind.sh" "$build/bench/kestravo-bench-floor" \
            'displayFromLists()')"
        printf '%s\n\n%s\n\n' "$kestravo_counts" "$floor_counts"
        # The rasteriser threads draw the same picture for both; how their work is shared out
        # between the threads varies by a few per cent from run to run. So kestravo's extra
        # work is taken on the drawing thread alone, and set against the floor's whole frame.
        total() { sed -n 's/^| total | \([0-9]*\) .*/\1/p'; }
        rasteriser() { sed -n 's/^| llvmpipe rasteriser threads[^|]*| \([0-9]*\) .*/\1/p'; }
        awk -v kt="$(total <<<"$kestravo_counts")" -v kr="$(rasteriser <<<"$kestravo_counts")" \
            -v ft="$(total <<<"$floor_counts")" -v fr="$(rasteriser <<<"$floor_counts")" 'BEGIN {
            extra = (kt - kr) - (ft - fr)
            printf "kestravo / floor, all instructions per frame: %.3f\n", kt / ft
            printf "kestravo over the floor on the drawing thread: %d instructions per frame, " \
                "%.1f%% of the floor'"'"'s whole frame\n", extra, 100 * extra / ft
        }'
    else
        echo "valgrind not found: skipped"
    fi
fi
