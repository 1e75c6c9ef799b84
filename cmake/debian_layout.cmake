# Run by CPack on the staging tree of the Debian package, before it is packed: the
# copyright file in Debian's machine-readable format (the licence is MIT, which
# Debian calls Expat), the changelog and manual page compressed as Debian's policy
# asks (gzip -9n: no name or time inside, so the package can be reproduced), and the
# program stripped of the sections dh_strip would also take away.
# The source archive (`make package_source`) is packed as it stands.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_DIRECTORY})
set(doc ${root}/usr/share/doc/${CPACK_PACKAGE_NAME})
set(man ${root}/usr/share/man/man1)
if(NOT EXISTS ${doc}/LICENSE OR NOT EXISTS ${man}/vrxapp.1)
  message(FATAL_ERROR "the staging tree ${root} does not hold the installed files")
endif()

file(READ ${CPACK_VRXAPP_LICENSE_FILE} licence)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" terms "${licence}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 2026 the vrxapp developers
License: Expat
 ${terms}
")
file(REMOVE ${doc}/LICENSE)

function(gzip_in_place path)
  execute_process(COMMAND gzip -9nf ${path} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${path} failed")
  endif()
endfunction()
# Debian reads a native package's changelog.gz in its own format: the newest section
# of CHANGELOG.md as one entry, each paragraph or "- " item a "  * " item. The whole
# history stays in CHANGELOG.md beside it.
file(STRINGS ${CPACK_VRXAPP_CHANGELOG_FILE} markdown ENCODING UTF-8)
set(items "")
set(section 0)
set(gap TRUE)
foreach(line IN LISTS markdown)
  if(line MATCHES "^## ")
    math(EXPR section "${section} + 1")
    continue()
  endif()
  if(NOT section EQUAL 1)
    continue()
  endif()
  if(line STREQUAL "")
    set(gap TRUE)
  elseif(line MATCHES "^- (.*)")
    string(APPEND items "  * ${CMAKE_MATCH_1}\n")
    set(gap FALSE)
  elseif(gap)
    string(APPEND items "  * ${line}\n")
    set(gap FALSE)
  else()
    string(STRIP "${line}" line)
    string(APPEND items "    ${line}\n")
  endif()
endforeach()
if(items STREQUAL "")
  message(FATAL_ERROR "${CPACK_VRXAPP_CHANGELOG_FILE} has no section for this version")
endif()
string(TIMESTAMP released "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

${items}
 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${released}
")
gzip_in_place(${doc}/changelog)
gzip_in_place(${man}/vrxapp.1)

execute_process(COMMAND ${CPACK_VRXAPP_STRIP} --remove-section=.comment --remove-section=.note
                        ${root}/usr/bin/vrxapp RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CPACK_VRXAPP_STRIP} ${root}/usr/bin/vrxapp failed")
endif()
