# The Debian package `make package` builds with CPack: what `cmake --install` puts
# in place, under /usr (CPack's own prefix for a .deb) and stripped, plus what Debian
# asks of every package (a copyright file in its machine-readable format, compressed
# changelog and manual page), which cmake/debian_layout.cmake adds before packing.
set(VRXAPP_MAINTAINER "the vrxapp developers <vrxapp@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the vrxapp developers")
set(CPACK_PACKAGE_CONTACT ${VRXAPP_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VRXAPP_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Packed relative relocations need the C library's GLIBC_ABI_DT_RELR (glibc 2.36), which
# dpkg-shlibdeps does not tell from the version the program asks for.
if(VRXAPP_HAVE_PACKED_RELOCATIONS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen program for an 80x24 colour terminal: an animated title, the
group's block-art logo with a menu, an information screen and coloured forms
whose answers are saved as a plain text file named after the applicant's
two-letter abbreviation (AB-VRX.APP), to be handed to the group.")

set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_layout.cmake)
set(CPACK_VRXAPP_STRIP ${CMAKE_STRIP})
set(CPACK_VRXAPP_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_VRXAPP_CHANGELOG_FILE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

# `make package_source`: the sources without the build directories.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/;/\\\\.git$;/build[^/]*/;/\\\\.cache/")

include(CPack)
