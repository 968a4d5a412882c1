#!/usr/bin/env bash
# Builds the demo as a web page and serves it on this machine: installs what is missing,
# compiles the same sources with emscripten into one self-contained folder (the page, its
# script, its WebAssembly and its images), and serves that folder on 127.0.0.1 with the
# project's own web server (tools/browser/server.mjs, the one the browser tests serve it with):
# compressed where the browser accepts it, under the strict content policy the tests hold the
# page to. It prints the address to open.
#
#   scripts/web.sh                  build, then serve on http://127.0.0.1:8000/
#   scripts/web.sh --port 8080      build, then serve on another port
#   scripts/web.sh --build          build only; the last line printed is the folder's path
#   scripts/web.sh --build-dir DIR  build in DIR (default: build-web beside the sources)
#
# The folder needs nothing but a static web server: copy it anywhere and serve it as it is
# (docs/web.md says what a server should send with it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

DEFAULT_PORT=8000 # the port served on unless --port says otherwise

usage() {
    sed -n '2,15s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
}

build_only=0
port=$DEFAULT_PORT
build="$root/build-web"
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build_only=1 ;;
    --port)
        [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
        port="$2"
        shift
        ;;
    --build-dir)
        [ $# -ge 2 ] || { echo "web.sh: --build-dir needs a folder" >&2; exit 2; }
        build="$(realpath -m "$2")"
        shift
        ;;
    -h | --help) usage; exit 0 ;;
    *) echo "web.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
    esac
    shift
done
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "web.sh: '$port' is not a port number (1 to 65535)" >&2
    exit 2
fi

"$root/scripts/setup.sh" web

# The build's own messages go to standard error, so that standard output stays the one line a
# caller of --build reads.
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" --parallel "$(nproc)" >&2
page="$build/page"

if [ "$build_only" -eq 1 ]; then
    echo "$page"
    exit 0
fi

# The server needs Node alone, which the build has used already: none of the browser driver's
# packages.
exec node "$root/tools/browser/server.mjs" "$page" --port "$port"
