# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#
# The programs are linked statically, so that they need no DLL of the compiler's
# beside them. The compiler of the posix thread model is taken where it is installed:
# with it std::thread and std::mutex exist, which g++ 12's win32 model lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VRXAPP_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${VRXAPP_MINGW_TRIPLET}-g++-posix ${VRXAPP_MINGW_TRIPLET}-g++)
find_program(CMAKE_C_COMPILER NAMES ${VRXAPP_MINGW_TRIPLET}-gcc-posix ${VRXAPP_MINGW_TRIPLET}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${VRXAPP_MINGW_TRIPLET}-windres)
if(NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "No mingw-w64 C++ compiler found. On Debian: sudo apt-get install g++-mingw-w64-x86-64")
endif()

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VRXAPP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
