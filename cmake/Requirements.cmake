# The program needs only a C++17 compiler, CMake, OpenGL, GLU and freeglut. The parts beside it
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
