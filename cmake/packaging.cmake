# Installation of the manual page, and the Debian package that CPack builds from the install.
#
# The programs carry their own install rules (bin/quorvel, libexec/quorvel/quorvel-command);
# this adds share/man/man1/quorvel.1, gzip-compressed as Debian packages keep their pages
# where gzip exists. "cpack -G DEB" in a release build then gives quorvel_VERSION-1_ARCH.deb
# for the prefix /usr (tools/package does both steps).

set(QUORVEL_MAN_SOURCE ${PROJECT_SOURCE_DIR}/docs/quorvel.1)
find_program(QUORVEL_GZIP gzip)
if(QUORVEL_GZIP)
    # -n keeps the name and time stamp out of the archive, so the same page gives the same
    # bytes in every build.
    set(QUORVEL_MAN_PAGE ${PROJECT_BINARY_DIR}/man/quorvel.1.gz)
    add_custom_command(OUTPUT ${QUORVEL_MAN_PAGE}
        COMMAND ${CMAKE_COMMAND} -E copy ${QUORVEL_MAN_SOURCE} ${PROJECT_BINARY_DIR}/man/quorvel.1
        COMMAND ${QUORVEL_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/quorvel.1
        DEPENDS ${QUORVEL_MAN_SOURCE}
        COMMENT "Compressing the manual page"
        VERBATIM)
else()
    set(QUORVEL_MAN_PAGE ${PROJECT_BINARY_DIR}/man/quorvel.1)
    add_custom_command(OUTPUT ${QUORVEL_MAN_PAGE}
        COMMAND ${CMAKE_COMMAND} -E copy ${QUORVEL_MAN_SOURCE} ${QUORVEL_MAN_PAGE}
        DEPENDS ${QUORVEL_MAN_SOURCE}
        VERBATIM)
endif()
add_custom_target(quorvel_man_page ALL DEPENDS ${QUORVEL_MAN_PAGE})
install(FILES ${QUORVEL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "quorvel developers")
set(CPACK_PACKAGE_CONTACT "quorvel developers <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen byte editor for an 80 x 25 terminal")
# The package's long description, in lines of control-file width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "quorvel shows a file as raw bytes, 2000 at a time, on an 80 x 25 colour text"
    "screen, one byte per cell, and overwrites bytes in place: by typing a key, by"
    "a decimal code after Alt-N, or by filling the whole page with 0 (Alt-C) or"
    "255 (Alt-B). Every change goes to the file the moment it is made, and before"
    "each run its bundled command interpreter, quorvel-command, makes a backup.")

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build/" "/out/")

set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs link the distribution's shared libraries (libtinfo and the C library; they load
# no C++ library, see cmake/libraries.cmake), so that a fix to one of them reaches quorvel
# without a rebuild. dpkg-shlibdeps
# reads what the installed programs need and the package versions that provide it; without it
# the list is written out. The terminfo entries come from ncurses-base, which every Debian
# system has.
find_program(QUORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVEL_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6, libc6")
endif()

include(CPack)
