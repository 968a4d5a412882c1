#!/usr/bin/env bash
# Counts the instructions that one frame costs, with valgrind's callgrind, and splits them
# between the program's own code, the GL stack under it on the same thread, and llvmpipe's
# rasteriser threads. Instruction counts do not depend on the machine's load, which makes
# them the steadiest figure there is for "how much work is a frame".
#
#   bench/callgrind.sh [BINARY [FRAME-FUNCTION]]
#
# Needs valgrind, an X display (bench/run.sh provides one) and the benchmark build's tools
# (the swap clock, and kestravo-swap-log to read its log). BINARY defaults to the kestravo
# of the benchmark build, FRAME-FUNCTION (the one that draws a frame) to display(). The floor
# program is measured the same way with
#
#   bench/callgrind.sh build-bench/bench/kestravo-bench-floor 'displayFromLists()'
#
# The program runs from data/, like the real one, with the swap clock loaded; the first frames
# (where llvmpipe compiles its shaders) are let by, then every instruction of every thread is
# counted over the next frames.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRAVO_BENCH_DIR:-$root/build-bench}"
binary="$(realpath "${1:-$build/kestravo}")"
frame_function="${2:-display()}"
swap_clock="$build/tools/libkestravo-swap-clock.so"
warm_up_frames=30  # frames before counting starts
counted_frames=20  # frames counted
timeout_seconds=300

scratch="$(mktemp -d /tmp/kestravo-callgrind-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
swap_log="$scratch/swap.log"
profile="$scratch/callgrind.out"

swap_log_tool="$build/tools/kestravo-swap-log"

# Waits for frames: "--total N", until N have been swapped in all, or "--more N".
wait_for_frames() {
    if ! "$swap_log_tool" "$swap_log" --pid "$program" "$1" "$2" \
        --timeout "$timeout_seconds" >/dev/null; then
        echo "$(basename "$binary") did not draw the frames ($1 $2)" >&2
        cat "$scratch/valgrind.log" >&2
        exit 1
    fi
}

cd "$root/data"
KESTRAVO_SWAP_LOG="$swap_log" LD_PRELOAD="$swap_clock" \
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$profile" \
    "$binary" >/dev/null 2>"$scratch/valgrind.log" &
program=$!

wait_for_frames --total "$warm_up_frames"
callgrind_control --instr=on "$program" >/dev/null 2>&1
wait_for_frames --more "$counted_frames"
callgrind_control --dump "$program" >/dev/null 2>&1
kill "$program"
wait "$program" 2>/dev/null || true
dump="$(ls "$profile".* | head -n 1)"

# Frames are the calls of the frame function. The profile names a function in full only where
# it first appears and by its number after that, so the number is learnt first.
frames="$(awk -v function_name="$frame_function" '
    /^c?fn=\([0-9]+\) / && substr($0, index($0, " ") + 1) == function_name {
        id = $1; sub(/^c?fn=/, "", id)
    }
    /^cfn=/ { split($1, called, "="); counting = (id != "" && called[2] == id) }
    /^calls=/ && counting { split($1, calls, "="); frames += calls[2]; counting = 0 }
    END { print frames + 0 }' "$dump")"
[ "$frames" -gt 0 ] || { echo "no frame was counted" >&2; exit 1; }

# The frame function counted whole, with all it calls on its thread; within it, the program's
# degree sines and cosines counted whole too (with the libm code they call), and the rest of
# the program's code by its self cost. What ran outside the frame function is llvmpipe's
# rasteriser threads and, a little of it, GLUT's event loop.
{
    callgrind_annotate --inclusive=yes --threshold=100 "$dump"
    echo "--- self"
    callgrind_annotate --threshold=100 "$dump"
} 2>/dev/null |
    awk -v frames="$frames" -v binary="$(basename "$binary")" -v function_name="$frame_function" '
    /^--- self$/ { self = 1; next }
    /PROGRAM TOTALS/ { count = $1; gsub(",", "", count); total = count; next }
    /^ *[0-9,]+ .*\[.*\]$/ {
        count = $1; gsub(",", "", count)
        object = $NF; gsub(/[][]/, "", object)
        n = split(object, parts, "/"); object = parts[n]
        if (object != binary) next
        name = $0; sub(/^ *[0-9,]+ +(\([ 0-9.%]+\) +)?[^:]*:/, "", name); sub(/ \[[^]]*\]$/, "", name)
        degreeTrig = name ~ /^(sinDeg|cosDeg)\(float\)$/
        if (!self && name == function_name) frame += count
        if (!self && degreeTrig) trig += count
        if (self && !degreeTrig) own += count
    }
    function row(what, count) {
        printf "| %s | %.0f | %.1f%% |\n", what, count / frames, 100 * count / total
    }
    END {
        printf "Instructions per frame of %s, all threads, over %d frames\n\n", binary, frames
        printf "| where | instructions per frame | share |\n|---|---|---|\n"
        row("the program: degree sines and cosines (sinDeg, cosDeg and the libm they call)", trig)
        row("the program: everything else", own)
        row("GL dispatch, Mesa and llvmpipe up to the rasteriser, inside " function_name, frame - trig - own)
        row("llvmpipe rasteriser threads, GLUT event loop", total - frame)
        printf "| total | %.0f | |\n", total / frames
    }'
