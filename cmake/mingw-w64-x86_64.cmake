# Building for 64-bit Windows on Debian with MinGW-w64 (g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DCMAKE_PREFIX_PATH=<where freeglut for MinGW is installed>
#
# scripts/windows.sh uses it for freeglut and for the program, and makes the zip from them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTRAVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTRAVO_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KESTRAVO_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${KESTRAVO_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW tree only, never from the Linux system's; programs
# (the build's own tools) from the system. Packages, such as freeglut's, are also found where
# CMAKE_PREFIX_PATH names them.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTRAVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The C and C++ runtimes, and the threads library under them, are linked into each program,
# so that it needs no DLL but those that every Windows has. The linker would write the time of
# the link into the program's header; without it the same sources give the same program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
