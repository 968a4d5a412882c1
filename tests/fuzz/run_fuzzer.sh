#!/usr/bin/env bash
# Runs the bitmap fuzzer for a bounded time on a scratch copy of the seed corpus, so that the
# inputs it discovers never land in the repository. An input that breaks the reader is saved
# in the crashes folder given, and the run fails.
#
#   run_fuzzer.sh FUZZER CORPUS CRASHES
#
# KESTRAVO_FUZZ_SECONDS sets how long it runs (default 60).
set -euo pipefail
fuzzer=$1
corpus=$2
crashes=$3
seconds=${KESTRAVO_FUZZ_SECONDS:-60}

work=$(mktemp -d "${TMPDIR:-/tmp}/kestravo-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$corpus" "$work/corpus"
mkdir -p "$crashes"

# Inputs may grow past a whole bitmap (196,662 bytes) so that longer files are tried too.
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -max_len=262144 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$work/corpus"
