# The release a Windows user downloads, made with every Windows build:
# vrxapp-VERSION-windows.zip in the build directory, holding one folder with the stripped
# vrxapp.exe and README.txt (written for Windows: docs/windows/README.txt), LICENSE.txt and
# CHANGELOG.txt, all three in CR LF. The Linux README stays out: it speaks of make,
# terminfo and super-servers. tests/package/windows_zip_check.cmake checks the zip.
set(VRXAPP_ZIP_FOLDER vrxapp-${PROJECT_VERSION})
set(VRXAPP_ZIP ${PROJECT_BINARY_DIR}/vrxapp-${PROJECT_VERSION}-windows.zip)
add_custom_command(
  OUTPUT ${VRXAPP_ZIP}
  COMMAND ${CMAKE_COMMAND}
          -DPROGRAM=$<TARGET_FILE:vrxapp> -DSTRIP=${CMAKE_STRIP} -DVERSION=${PROJECT_VERSION}
          -DREADME=${PROJECT_SOURCE_DIR}/docs/windows/README.txt
          -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DSTAGE=${PROJECT_BINARY_DIR}/zip -DFOLDER=${VRXAPP_ZIP_FOLDER} -DZIP=${VRXAPP_ZIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/make_windows_zip.cmake
  DEPENDS vrxapp ${PROJECT_SOURCE_DIR}/docs/windows/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/make_windows_zip.cmake
  COMMENT "Packing ${VRXAPP_ZIP}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${VRXAPP_ZIP})
