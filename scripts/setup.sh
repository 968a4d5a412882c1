#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing kestravo need. Safe to run
# again: when everything is present it only asks dpkg and returns at once.
set -euo pipefail

packages=(
    build-essential cmake pkg-config          # compiler and build
    libgl1-mesa-dev libglu1-mesa-dev freeglut3-dev  # OpenGL 1.1, GLU, GLUT headers
    libgl1-mesa-dri                            # Mesa's software renderer (llvmpipe)
    xvfb x11-utils xauth                       # a virtual X display when there is none
    libx11-dev libxtst-dev libpng-dev          # the X-client tools and tests
    googletest libgtest-dev                    # the tests
    libbenchmark-dev                           # the benchmarks
    clang libclang-rt-dev valgrind             # sanitizers, fuzzing, memory checks
    dpkg-dev file                              # building the Debian package
    clang-format                               # the code layout check
    desktop-file-utils man-db python3          # checking the package's contents
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
