# Installing kestravo as a desktop program, and packing it into a Debian package with CPack.
#
# The program reads its three images from its current directory. So the real binary is kept
# off the PATH, in a folder of its own, and the `kestravo` on the PATH is a small launcher that
# changes into the images' folder before it starts it. Besides those: the manual page, the
# desktop entry and its icons, the AppStream metadata that software centres list, and in the
# documentation folder the licences (a Debian copyright file), the change log and the credit
# for the Earth image. Nothing else of the build (tests, tools, libraries) is installed.
include(GNUInstallDirs)

set(KESTRAVO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kestravo)
set(KESTRAVO_IMAGE_DIR ${CMAKE_INSTALL_DATADIR}/kestravo)

# The launcher finds the other two folders relative to its own, which keeps an installed tree
# movable and lets a package be unpacked anywhere and run from there. That only holds when all
# three folders are inside the prefix; folders set to absolute paths are written in as they are.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${KESTRAVO_PROGRAM_DIR}"
   OR IS_ABSOLUTE "${KESTRAVO_IMAGE_DIR}")
    set(KESTRAVO_LAUNCHER_PROGRAM "${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestravo/kestravo")
    set(KESTRAVO_LAUNCHER_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/kestravo")
else()
    file(RELATIVE_PATH to_program /${CMAKE_INSTALL_BINDIR} /${KESTRAVO_PROGRAM_DIR}/kestravo)
    file(RELATIVE_PATH to_images /${CMAKE_INSTALL_BINDIR} /${KESTRAVO_IMAGE_DIR})
    set(KESTRAVO_LAUNCHER_PROGRAM "$here/${to_program}")
    set(KESTRAVO_LAUNCHER_DATA_DIR "$here/${to_images}")
endif()
# In a folder of its own, so as not to take the place of the binary of the same name.
configure_file(${CMAKE_CURRENT_LIST_DIR}/launcher.sh.in
               ${CMAKE_CURRENT_BINARY_DIR}/launcher/kestravo @ONLY)

# The manual page and the change log are installed compressed, as Debian wants them; -n keeps
# the archives free of time stamps, so the same text always gives the same bytes.
find_program(KESTRAVO_GZIP gzip REQUIRED)
function(kestravo_compress source compressed)
    add_custom_command(OUTPUT ${compressed}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${compressed}
        COMMAND ${KESTRAVO_GZIP} -9 -n -f ${compressed}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
endfunction()
set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/man/kestravo.6)
set(change_log ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog)
kestravo_compress(docs/kestravo.6 ${manual_page})
kestravo_compress(cmake/debian/changelog ${change_log})
add_custom_target(kestravo_compressed_docs ALL DEPENDS ${manual_page}.gz ${change_log}.gz)

install(TARGETS kestravo RUNTIME DESTINATION ${KESTRAVO_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/launcher/kestravo
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/earth.bmp ${PROJECT_SOURCE_DIR}/data/moon.bmp
              ${PROJECT_SOURCE_DIR}/data/stars.bmp
        DESTINATION ${KESTRAVO_IMAGE_DIR})
install(FILES ${manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/data/kestravo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48x48 256x256)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}/kestravo.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/invalid.kestravo.Kestravo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The Earth map is NASA's, which asks for a credit wherever it goes.
install(FILES ${PROJECT_SOURCE_DIR}/data/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.images.md)
# The licences of the code and of each image, in Debian's machine-readable form, and the
# change log, named as Debian names it in a package that is its own upstream.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${change_log}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack` in the build tree writes kestravo_<version>_<arch>.deb.
set(KESTRAVO_PACKAGE_MAINTAINER "Kestravo maintainers <maintainers@kestravo.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestravo)
set(CPACK_PACKAGE_VENDOR Kestravo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fly a free camera around a textured Earth and Moon")
# Debian shows the description as it is written here, so its lines are kept short.
set(CPACK_PACKAGE_DESCRIPTION "A small space scene in fixed-function OpenGL: a textured Earth,
tilted and spinning, the Moon on its orbit, a glowing sun that lights them
both, and a box of stars around the eye. The camera is flown with the
keyboard and the mouse.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The binary is built with debugging information for the tests; the package does without.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRAVO_PACKAGE_MAINTAINER}")
# A demo in a window of its own, like the X and OpenGL demos; Debian's "games" section is for
# programs installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links (GLUT, GLU, OpenGL, C) are read off it by dpkg-shlibdeps,
# with the versions it needs. Mesa's drivers are what draws when there is no other OpenGL.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgl1-mesa-dri)
include(CPack)
