# The program needs only a C++17 compiler, CMake, OpenGL, GLU and freeglut, and on the X11
# desktop Xlib and GLX, through which it sets its window's class and icon. The parts beside it
# (tools, tests, benchmarks) need more, and each is an option. When a part is asked for and
# something it needs is missing, the configuration stops there and says which Debian package
# brings it, and which option leaves the part out instead.

# kestravo_require(<found> <part> <what> <Debian package> <option> [<note>]): stops unless the
# variable named <found> is true.
function(kestravo_require found part what package option)
    if(NOT ${found})
        message(FATAL_ERROR "${part} need ${what}, which was not found "
                            "(Debian: apt-get install ${package}). "
                            "To leave them out, configure with -D${option}=OFF. ${ARGN}")
    endif()
endfunction()

# kestravo_require_x11_window(): on the X11 desktop (any system but Windows, macOS and the
# browser), finds Xlib and OpenGL's GLX, and sets KESTRAVO_X11_WINDOW. Freeglut is built on
# them there, but the program calls them itself, so it links them itself; without their headers
# the configuration stops and says which packages bring them.
macro(kestravo_require_x11_window)
    set(KESTRAVO_X11_WINDOW OFF)
    if(NOT WIN32 AND NOT APPLE AND NOT EMSCRIPTEN)
        find_package(X11)
        find_package(OpenGL COMPONENTS GLX)
        if(NOT X11_FOUND OR NOT OpenGL_GLX_FOUND)
            message(FATAL_ERROR "The program needs Xlib and GLX on the X11 desktop, which were "
                                "not found (Debian: apt-get install libx11-dev libgl-dev).")
        endif()
        set(KESTRAVO_X11_WINDOW ON)
    endif()
endmacro()
