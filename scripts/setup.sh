#!/usr/bin/env bash
# Installs the Debian 12 packages that one of the project's commands needs, so that each command
# brings only its own share of them:
#
#   scripts/setup.sh run      build and run the demo (scripts/run.sh), with what its headless
#                             fallback needs: a virtual display and the screenshot tool
#   scripts/setup.sh web      build the demo for the browser and test it there
#   scripts/setup.sh windows  make the Windows zip (scripts/windows.sh): MinGW-w64, and what
#                             fetches, checks and unpacks freeglut's source package
#   scripts/setup.sh test     everything the tests need (scripts/test.sh): the run and web sets,
#                             the test libraries, the sanitizers and the package checkers (the
#                             Windows tests, which are off by default, need the windows set and
#                             Wine: wine wine64)
#
# Safe to run again: when everything is present it only asks dpkg and returns at once. As root
# it installs with apt-get, otherwise through sudo; without sudo it installs nothing and prints
# the apt-get line to run as root. While another apt holds apt's lock, it says so and waits, up
# to 10 minutes (KESTRAVO_APT_LOCK_TIMEOUT seconds sets another limit): scripts/apt-lock.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/apt-lock.sh"

run_packages=(
    g++ make cmake                           # compiler and build
    libgl-dev libglu1-mesa-dev freeglut3-dev # OpenGL 1.1, GLU and GLUT headers
    libgl1-mesa-dri                          # Mesa's software renderer (llvmpipe)
    xvfb x11-utils                           # a virtual X display, and xdpyinfo to find one
    libx11-dev libxtst-dev libpng-dev        # Xlib for the window's class and icon; XTest and
                                             # libpng for the screenshot tool
)
web_packages=(
    emscripten        # the compiler to WebAssembly
    chromium          # the browsers the tests drive: Chromium,
    firefox-esr       # Firefox, on a private display (xvfb, of the run set) for its GL probe,
    webkit2gtk-driver # and WebKitGTK's MiniBrowser through its WebDriver, on a private display
    fonts-dejavu-core # the faces of every picture's text (tools/fonts.conf), whatever else is here
)
windows_packages=(
    cmake make zip                                   # build and pack
    g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64        # C++ and C for 64-bit Windows (freeglut is C)
    binutils-mingw-w64-x86-64                        # strip and objdump for Windows programs
    dpkg-dev debian-archive-keyring                  # freeglut's source package, checked and unpacked
)
# Node and npm come with Debian's nodejs and npm, or from elsewhere (NodeSource's nodejs holds
# both and conflicts with Debian's npm): they are only asked for when the commands are missing.
command -v node >/dev/null || web_packages+=(nodejs)
command -v npm >/dev/null || web_packages+=(npm)
test_packages=(
    "${run_packages[@]}"
    "${web_packages[@]}"
    googletest libgtest-dev                 # the tests
    libbenchmark-dev                        # the benchmarks
    clang libclang-rt-dev valgrind          # sanitizers, fuzzing, memory checks
    stress-ng                               # keeping the cores busy under the tests
    clang-format                            # the code layout check
    python3 dpkg-dev file man-db            # building the Debian package and reading it
    debhelper                               # debian/rules
    mmdebstrap uidmap autopkgtest piuparts  # its build and checks in clean Debian roots
    desktop-file-utils lintian appstream    # Debian's and the desktops' checkers
    apitrace apitrace-tracers               # recording the frame tour's GL calls (docs/frame.md)
    mutter xwayland dbus-daemon             # GNOME's compositor, headless, with its X server
)

case "${1:-}" in
run) packages=("${run_packages[@]}") ;;
web) packages=("${web_packages[@]}") ;;
windows) packages=("${windows_packages[@]}") ;;
test) packages=("${test_packages[@]}") ;;
*)
    echo "usage: $0 run|web|windows|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# What a person would type as root; the script itself adds -y and asks no questions.
install_line="apt-get install --no-install-recommends ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        # Nothing is tried: a half-finished apt-get would help no one.
        echo "$0: these Debian packages are missing: ${missing[*]}" >&2
        echo "Installing them needs root, and sudo is not available. As root, run:" >&2
        echo "    apt-get update && $install_line" >&2
        exit 1
    fi
    sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
# Through env, since sudo clears the environment.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
apt_waiting_for_lock "${apt[@]}" update -qq
apt_waiting_for_lock "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
