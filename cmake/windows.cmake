# The Windows build, made with mingw-w64 (cmake/mingw-w64-x86_64.cmake) and tested
# under wine: vrxapp.exe in the console window and as a door (src/app/main.cpp, with
# src/app/windows/local_run.cpp for the console, over src/platform/windows/), the floors and
# their tests. What needs a POSIX system is listed here, in one place, and left out.

# Sources of src/ that need a POSIX system: the local terminal's device (termios, job
# control, the terminal's own signals) and the terminfo reader. vrxapp_floor leaves
# them out; the console window is the Windows program's local device, and a caller's
# connection (the door) is built as on every system.
set(VRXAPP_POSIX_ONLY_SOURCES "")
# Tests of what is left out (the terminal's device, terminfo), and of what is built but
# made with POSIX calls: the door's descriptor checks, its record's standard error and
# the connection out, whose Windows forms tests/unit/windows/windows_door_test.cpp
# tests; the ideal writer (on a recorded run of it), the safe save's faults (with fork,
# signals and a process's dump flag; its plain paths run everywhere,
# tests/stages/safe_save_test.cpp), and the end-to-end runs of the POSIX program (those
# of vrxapp.exe run in the Linux build: tests/e2e/windows_console_test.cpp).
set(VRXAPP_POSIX_ONLY_TESTS
  tests/unit/connect_out_test.cpp
  tests/unit/descriptor_check_test.cpp
  tests/unit/sysop_log_test.cpp
  tests/unit/platform_test.cpp
  tests/unit/terminal_caps_test.cpp
  tests/stages/application_file_test.cpp
  tests/stages/ideal_writer_test.cpp
  tests/e2e/)

list(JOIN VRXAPP_POSIX_ONLY_SOURCES " " skipped_sources)
list(JOIN VRXAPP_POSIX_ONLY_TESTS " " skipped_tests)
message(STATUS "Windows build: left out, as POSIX-only:\n"
               "   sources: ${skipped_sources}\n"
               "   tests: ${skipped_tests}")
list(TRANSFORM VRXAPP_POSIX_ONLY_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(TRANSFORM VRXAPP_POSIX_ONLY_TESTS PREPEND ${PROJECT_SOURCE_DIR}/)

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
