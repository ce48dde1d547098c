# Installation of the manual page and the package's documents, and the Debian package that
# CPack builds from the install.
#
# The programs carry their own install rules (bin/quorvel, libexec/quorvel/quorvel-command);
# this adds share/man/man1/quorvel.1 and, in share/doc/quorvel, the licence as a
# machine-readable copyright file and the package's changelog, gzip-compressed where gzip exists
# as Debian packages keep it, and in share/lintian/overrides what lintian may leave unsaid. "cpack -G DEB" in a release build then gives
# quorvel_VERSION-1_ARCH.deb for the prefix /usr (tools/package does both steps; its
# tools/check-install runs lintian on it).

find_program(QUORVEL_GZIP gzip)

# Installs SOURCE as NAME (NAME.gz where gzip exists) into DESTINATION, through a target of
# its own that is part of every build.
function(quorvel_install_document target source name destination)
    set(copy ${PROJECT_BINARY_DIR}/${destination}/${name})
    if(QUORVEL_GZIP)
        # -n keeps the name and time stamp out of the archive, so the same text gives the same
        # bytes in every build.
        set(output ${copy}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
            COMMAND ${QUORVEL_GZIP} -9 -n -f ${copy}
            DEPENDS ${source}
            COMMENT "Compressing ${name}"
            VERBATIM)
    else()
        set(output ${copy})
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
            DEPENDS ${source}
            VERBATIM)
    endif()
    add_custom_target(${target} ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${destination})
endfunction()

quorvel_install_document(quorvel_man_page ${PROJECT_SOURCE_DIR}/docs/quorvel.1 quorvel.1
                         ${CMAKE_INSTALL_MANDIR}/man1)

set(QUORVEL_MAINTAINER
    "quorvel developers <maintainers@users.noreply.c-seed-a6a8e4ae.example>")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

# The copyright file: the licence at the root in the machine-readable format (MIT is "Expat"
# there), its text from "Permission" on as the paragraph's continuation lines, a blank line
# as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE QUORVEL_LICENSE)
string(FIND "${QUORVEL_LICENSE}" "Permission" QUORVEL_LICENSE_START)
string(SUBSTRING "${QUORVEL_LICENSE}" ${QUORVEL_LICENSE_START} -1 QUORVEL_LICENSE)
string(STRIP "${QUORVEL_LICENSE}" QUORVEL_LICENSE)
string(REPLACE "\n\n" "\n.\n" QUORVEL_LICENSE_TEXT "${QUORVEL_LICENSE}")
string(REPLACE "\n" "\n " QUORVEL_LICENSE_TEXT " ${QUORVEL_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in
               ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog is written by hand, one entry per release of the package; its newest entry must
# name the version that the package gets, so a new version cannot be built without its entry.
set(QUORVEL_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVEL_CHANGELOG})
file(STRINGS ${QUORVEL_CHANGELOG} QUORVEL_CHANGELOG_TOP LIMIT_COUNT 1)
set(QUORVEL_PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
if(NOT QUORVEL_CHANGELOG_TOP MATCHES "^quorvel \\(${QUORVEL_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog has no entry for ${QUORVEL_PACKAGE_VERSION} at "
                        "its top: add one for this version")
endif()
# A package with a Debian revision (the -1) keeps it as changelog.Debian.gz.
quorvel_install_document(quorvel_changelog ${QUORVEL_CHANGELOG} changelog.Debian
                         ${CMAKE_INSTALL_DOCDIR})

# What lintian reports and the package keeps on purpose, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "quorvel developers")
set(CPACK_PACKAGE_CONTACT ${QUORVEL_MAINTAINER})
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
