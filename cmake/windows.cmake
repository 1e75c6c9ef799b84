# The Windows build, made with mingw-w64 (cmake/mingw-w64-x86_64.cmake) and tested
# under wine: vrxapp.exe in the console window and as a door (src/app/main.cpp, with
# src/app/windows/local_run.cpp for the console, over src/platform/windows/), the floors and
# their tests. Each floor builds its windows/ folder here, where the POSIX build builds
# its posix/ one (CMakeLists.txt, vrxapp_floor); so do the tests (tests/CMakeLists.txt).

# The tests run under wine, each through a small script that gives wine a prefix of
# this build's own (so that ~/.wine is never touched, and made at the first run) and
# silences its debug channels. By hand: build-windows/run-wine build-windows/tests/unit_tests.exe
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VRXAPP_WINE NAMES wine wine64 PATHS /usr/lib/wine)
  if(VRXAPP_WINE)
    set(VRXAPP_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/run-wine.in ${PROJECT_BINARY_DIR}/run-wine
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE
                   @ONLY)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/run-wine)
  else()
    message(STATUS "Windows build: wine not found, so the tests can be built but not run. "
                   "On Debian: sudo apt-get install wine wine64")
  endif()
endif()
