# Installing kestravo as a desktop program: what `cmake --install` puts where, which is also
# what the Debian package holds (debian/ builds it with this same install).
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

# The manual page, the change log and the notes on the images are installed compressed, as
# Debian wants them; -n keeps the archives free of time stamps, so the same text always gives
# the same bytes.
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
set(image_notes ${CMAKE_CURRENT_BINARY_DIR}/doc/README.images.md)
kestravo_compress(docs/kestravo.6 ${manual_page})
kestravo_compress(debian/changelog ${change_log})
kestravo_compress(data/README.md ${image_notes})
add_custom_target(kestravo_compressed_docs ALL
                  DEPENDS ${manual_page}.gz ${change_log}.gz ${image_notes}.gz)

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
install(FILES ${image_notes}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licences of the code and of each image, in Debian's machine-readable form, and the
# change log, named as Debian names it in a package that is its own upstream.
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${change_log}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

