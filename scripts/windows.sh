#!/usr/bin/env bash
# Makes the Windows download on Debian 12: kestravo.exe for 64-bit Windows, built here with
# MinGW-w64, packed with what it needs to run from a double-click.
#
#   scripts/windows.sh [OUT_DIR]     (default: build-windows/ in the repository)
#
# Debian packages no freeglut for MinGW, so the script builds one from freeglut's Debian source
# package: fetched from Debian's archive with an apt configuration of its own (the machine's
# apt sources and lists are not touched), its files checked against the signed index and the
# .dsc, and kept in OUT_DIR/freeglut for the next run. freeglut and the program are built with
# cmake/mingw-w64-x86_64.cmake, the program with the C and C++ runtimes linked in, so that it
# imports nothing but Windows' own DLLs. The zip holds a folder with the program, its three
# images beside it (a program opened from Explorer starts in its own folder, where it reads
# them), a README and the licences, the text files with Windows' line ends. Its path is the
# last line printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="$(nproc)"
# Debian 12's archive, where freeglut's source package is taken from.
mirror="${KESTRAVO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite=bookworm
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

"$root/scripts/setup.sh" windows
source "$root/scripts/apt-lock.sh"

# --- freeglut's source ---------------------------------------------------------------------

freeglut="$out/freeglut"
source_dir="$freeglut/source"   # the .dsc and the files it lists, as downloaded
apt_dir="$freeglut/apt"         # the apt configuration and lists of this script alone
mkdir -p "$source_dir"

# True when the folder holds one .dsc and every file it lists, with the SHA-256 it gives.
source_is_complete() {
    local dsc
    dsc=$(find "$source_dir" -maxdepth 1 -name 'freeglut_*.dsc')
    [ -n "$dsc" ] && [ "$(echo "$dsc" | wc -l)" -eq 1 ] || return 1
    # The .dsc's Checksums-Sha256 field: one " sum size name" line per file.
    sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc" | awk '{print $1 "  " $3}' |
        (cd "$source_dir" && sha256sum --check --quiet --strict)
}

if ! source_is_complete; then
    echo "Fetching freeglut's source package from $mirror ($suite)"
    rm -rf "$apt_dir" "${source_dir:?}"/*
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/cache"
    echo "deb-src [signed-by=$keyring] $mirror $suite main" >"$apt_dir/sources.list"
    private_apt=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
                 -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
                 -o "Dir::State::Lists=$apt_dir/lists"
                 -o "Dir::Cache=$apt_dir/cache"
                 -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
                 -o "APT::Sandbox::User=$(id -un)")
    # Its lists and downloads are this script's alone, but another run of it may hold their
    # locks: it is waited for as another apt would be.
    apt_waiting_for_lock apt-get -qq "${private_apt[@]}" update
    # apt checks each file against the index, which Debian's key signs.
    (cd "$source_dir" &&
        apt_waiting_for_lock apt-get -qq "${private_apt[@]}" source --download-only freeglut)
    source_is_complete || { echo "$0: freeglut's files do not match its .dsc" >&2; exit 1; }
fi
dsc=$(find "$source_dir" -maxdepth 1 -name 'freeglut_*.dsc')
freeglut_version=$(sed -n 's/^Version: //p' "$dsc")

# --- freeglut, built static for Windows ----------------------------------------------------

freeglut_install="$freeglut/install-$freeglut_version"
# Runs a step with its output kept in a log, shown only when the step fails: freeglut's own
# build warns about its code, which is not this project's to mend.
quietly() {
    local log="$1"
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "$0: failed: $*" >&2; exit 1; }
}

if [ ! -f "$freeglut_install/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
    echo "Building freeglut $freeglut_version for Windows"
    rm -rf "$freeglut/tree" "$freeglut/build"
    # The files were checked against the .dsc above, and the .dsc against Debian's signed
    # index; its own signature is the uploader's, whose key only debian-keyring has.
    quietly "$freeglut/unpack.log" dpkg-source --no-check --no-copy -x "$dsc" "$freeglut/tree"
    # FREEGLUT_REPLACE_GLUT installs GL/glut.h, which the program includes.
    quietly "$freeglut/build.log" cmake -S "$freeglut/tree" -B "$freeglut/build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$freeglut_install" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_REPLACE_GLUT=ON
    quietly "$freeglut/build.log" cmake --build "$freeglut/build" --parallel "$jobs"
    quietly "$freeglut/build.log" cmake --install "$freeglut/build"
    cp "$freeglut/tree/COPYING" "$freeglut_install/COPYING"
fi

# --- The program ---------------------------------------------------------------------------

program_build="$out/kestravo"
echo "Building kestravo.exe"
# Always from a fresh configuration, so that the toolchain file's settings are the ones used.
rm -rf "$program_build"
cmake -S "$root" -B "$program_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$freeglut_install" \
    -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -DKESTRAVO_BUILD_TOOLS=OFF -DKESTRAVO_BUILD_TESTS=OFF -DKESTRAVO_BUILD_BENCH=OFF >/dev/null
# Linked without its symbol table (-s), which only a debugger reads: a third of the size. (A
# strip afterwards would write the time into the program's header.)
cmake --build "$program_build" --parallel "$jobs" --target kestravo >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$program_build/CMakeCache.txt")

# --- The zip -------------------------------------------------------------------------------

name="kestravo-$version-windows-x86_64"
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/$name"
cp "$program_build/kestravo.exe" "$root"/data/{stars,earth,moon}.bmp "$stage/$name/"

# Text files get Windows' line ends, so that Notepad shows them as they are meant.
with_crlf() {
    sed 's/\r$//; s/$/\r/' "$1" >"$stage/$name/$2"
}
with_crlf "$root/data/windows/README.txt" README.txt
with_crlf "$root/LICENSE" LICENSE.txt
with_crlf "$root/data/README.md" IMAGES.txt # where the images come from: NASA's Earth map
with_crlf "$freeglut_install/COPYING" FREEGLUT-COPYING.txt

# The same files give the same zip: the time of the last commit on every file, a fixed order,
# no extra attributes.
export TZ=UTC
stamp=$(git -C "$root" log -1 --format=%cd --date=format-local:%Y%m%d%H%M.%S 2>/dev/null || true)
find "$stage" -exec touch -t "${stamp:-202601010000.00}" {} +
zip_file="$out/$name.zip"
rm -f "$zip_file"
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -q -X -9 "$zip_file" -@)
echo "$zip_file"
