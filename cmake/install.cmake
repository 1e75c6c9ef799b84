# What `cmake --install` puts in place: the program, its manual page with the
# version of this build, and the documents. `cmake --install build --strip` (and
# `make install`) strip the program; without it the debug information stays for a
# distribution's own stripping (dh_strip keeps it in a -dbgsym package).
include(GNUInstallDirs)

# The manual page carries the version and the date of this build; SOURCE_DATE_EPOCH,
# where a package build sets it, fixes the date so that the build can be reproduced.
string(TIMESTAMP VRXAPP_MANUAL_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/docs/vrxapp.1.in ${PROJECT_BINARY_DIR}/vrxapp.1 @ONLY)

install(TARGETS vrxapp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/vrxapp.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The super-server's line and the systemd units, as the README describes them.
install(FILES contrib/inetd.conf contrib/systemd/vrxapp.socket contrib/systemd/vrxapp@.service
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
