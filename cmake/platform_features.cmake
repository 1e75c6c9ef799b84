# What the system offers beyond POSIX.1-2008. The platform floor's posix/ folder (and the
# terminal floor, for terminfo's parameters) takes each feature the build has and falls
# back on plain POSIX where one is missing. Which ones a build has is VRXAPP_FEATURES:
#
#   native    each feature tried on this system when the build is configured (the default)
#   portable  none: only POSIX.1-2008, so that every fallback is built, and tested, here
#   freebsd   the features as FreeBSD's own headers have them (13 and 14)
#   macos     the features as macOS's own headers and its ncurses (5.7) have them
#
# freebsd and macos build, on Linux, the branches those systems take, and the tests run on
# them. What such a system declares and this one does not (the BSDs' st_flags, FreeBSD's
# FIONWRITE, macOS's SO_NWRITE and F_FULLFSYNC) comes from small stand-in headers,
# cmake/standin/SET/, with that system's names and values: its branch is compiled, and
# on Linux its call fails as an unknown request does, so that the code takes its
# fallback. On the named system itself no stand-in is needed.
#
# The answers go to vrxapp_features.h in the build directory: VRXAPP_HAVE_NAME, 0 or 1,
# for each feature, and VRXAPP_STANDIN_NAME, 1 where the stand-in declares it. The posix/
# sources and the platform's tests include it.
include(CheckCXXSourceCompiles)

set(VRXAPP_FEATURES native CACHE STRING
    "The system features the build takes: native (tried here), portable, freebsd or macos")
set_property(CACHE VRXAPP_FEATURES PROPERTY STRINGS native portable freebsd macos)
if(VRXAPP_PORTABLE_POSIX)
  set(VRXAPP_FEATURES portable)
endif()
if(NOT VRXAPP_FEATURES MATCHES "^(native|portable|freebsd|macos)$")
  message(FATAL_ERROR "VRXAPP_FEATURES=${VRXAPP_FEATURES}: native, portable, freebsd or macos")
endif()

# Each feature as the named systems have it, from their headers and manuals; portable
# has none but POLL_WAITS_ON_TERMINALS, which POSIX asks of every poll.
#   feature                  freebsd macos   what the build takes it for
set(VRXAPP_FEATURE_TABLE
    PPOLL                    1       0       # the wait, with nanoseconds
    POLL_WAITS_ON_TERMINALS  1       0       # macOS's poll answers POLLNVAL for a device
    PIPE2                    1       0       # the self-pipe in one call
    O_TMPFILE                0       0       # the save's unnamed file ...
    PROC_LINKAT              0       0       # ... named through /proc
    FS_IOC_GETFLAGS          0       0       # Linux's append-only folder
    ST_FLAGS                 1       1       # the BSDs' append-only folder
    F_FULLFSYNC              0       1       # the save on the disk, not in its cache
    SIOCOUTQ                 0       0       # a connection's unsent bytes: Linux
    FIONWRITE                1       0       # ... FreeBSD
    SO_NWRITE                0       1       # ... macOS
    TIOCOUTQ                 1       1       # a terminal's unsent bytes
    MSG_NOSIGNAL             1       1       # a send to a gone caller raises no SIGPIPE
    SOCK_CLOEXEC             1       0       # the connection out, its flags in one call
    SIGTIMEDWAIT             1       0       # the moment's wait for SIGCONT
    SIGRTMIN                 1       0       # the real-time signals
    TIPARM                   1       0)      # terminfo's parameters, any number of them

# What each named system's stand-in header declares, where this system does not.
set(VRXAPP_STANDIN_freebsd ST_FLAGS FIONWRITE)
set(VRXAPP_STANDIN_macos ST_FLAGS F_FULLFSYNC SO_NWRITE)

# The tries, by feature: the code that must compile (and link) where the system has it.
set(VRXAPP_TRY_PPOLL "
#include <poll.h>
#include <csignal>
int main() { return ppoll(nullptr, 0, nullptr, nullptr); }")
set(VRXAPP_TRY_PIPE2 "
#include <fcntl.h>
#include <unistd.h>
int main() { int fds[2]; return pipe2(fds, O_CLOEXEC | O_NONBLOCK); }")
set(VRXAPP_TRY_O_TMPFILE "
#include <fcntl.h>
int main() { return O_TMPFILE; }")
set(VRXAPP_TRY_PROC_LINKAT "
#include <fcntl.h>
#include <unistd.h>
int main() { return linkat(AT_FDCWD, \"/proc/self/fd/0\", AT_FDCWD, \"x\", AT_SYMLINK_FOLLOW); }")
set(VRXAPP_TRY_FS_IOC_GETFLAGS "
#include <linux/fs.h>
#include <sys/ioctl.h>
int main() { int flags = 0; return ioctl(0, FS_IOC_GETFLAGS, &flags) + (flags & FS_APPEND_FL); }")
set(VRXAPP_TRY_ST_FLAGS "
#include <sys/stat.h>
int main() { struct stat status {}; return (status.st_flags & (UF_APPEND | SF_APPEND)) != 0; }")
set(VRXAPP_TRY_F_FULLFSYNC "
#include <fcntl.h>
int main() { return fcntl(0, F_FULLFSYNC); }")
set(VRXAPP_TRY_SIOCOUTQ "
#include <linux/sockios.h>
#include <sys/ioctl.h>
int main() { int count = 0; return ioctl(0, SIOCOUTQ, &count); }")
set(VRXAPP_TRY_FIONWRITE "
#include <sys/ioctl.h>
#include <sys/filio.h>
int main() { int count = 0; return ioctl(0, FIONWRITE, &count); }")
set(VRXAPP_TRY_SO_NWRITE "
#include <sys/socket.h>
int main() { int count = 0; socklen_t size = sizeof count;
             return getsockopt(0, SOL_SOCKET, SO_NWRITE, &count, &size); }")
set(VRXAPP_TRY_TIOCOUTQ "
#include <sys/ioctl.h>
#include <termios.h>
int main() { int count = 0; return ioctl(0, TIOCOUTQ, &count); }")
set(VRXAPP_TRY_MSG_NOSIGNAL "
#include <sys/socket.h>
int main() { return send(0, \"\", 0, MSG_NOSIGNAL) + 0; }")
set(VRXAPP_TRY_SOCK_CLOEXEC "
#include <sys/socket.h>
int main() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }")
set(VRXAPP_TRY_SIGTIMEDWAIT "
#include <csignal>
int main() { sigset_t set; sigemptyset(&set); return sigtimedwait(&set, nullptr, nullptr); }")
set(VRXAPP_TRY_SIGRTMIN "
#include <csignal>
int main() { return SIGRTMIN + SIGRTMAX; }")
set(VRXAPP_TRY_TIPARM "
#include <term.h>
int main() { return tiparm(\"%p1%d\", 1) != nullptr; }")

# Whether this system compiles the feature's try (the answer is kept in the cache).
function(vrxapp_try feature result)
  set(CMAKE_REQUIRED_QUIET ON)
  if(feature STREQUAL "TIPARM")
    set(CMAKE_REQUIRED_INCLUDES ${TERMINFO_INCLUDE_DIR})
    set(CMAKE_REQUIRED_LIBRARIES ${TINFO_LIBRARY})
  endif()
  check_cxx_source_compiles("${VRXAPP_TRY_${feature}}" VRXAPP_TRIED_${feature})
  set(${result} ${VRXAPP_TRIED_${feature}} PARENT_SCOPE)
endfunction()

set(VRXAPP_FEATURE_LINES "")
set(VRXAPP_STANDINS "")
set(VRXAPP_FEATURES_TAKEN "")
list(LENGTH VRXAPP_FEATURE_TABLE table_length)
math(EXPR last_row "${table_length} / 3 - 1")
foreach(row RANGE ${last_row})
  math(EXPR at "${row} * 3")
  list(GET VRXAPP_FEATURE_TABLE ${at} feature)
  math(EXPR at "${at} + 1")
  list(GET VRXAPP_FEATURE_TABLE ${at} on_freebsd)
  math(EXPR at "${at} + 1")
  list(GET VRXAPP_FEATURE_TABLE ${at} on_macos)

  set(standin 0)
  if(feature STREQUAL "POLL_WAITS_ON_TERMINALS")
    # Not a declaration but what the system's poll does: every poll but macOS's.
    if(VRXAPP_FEATURES STREQUAL "native")
      if(APPLE)
        set(have 0)
      else()
        set(have 1)
      endif()
    elseif(VRXAPP_FEATURES STREQUAL "portable")
      set(have 1)
    else()
      set(have ${on_${VRXAPP_FEATURES}})
    endif()
  elseif(VRXAPP_FEATURES STREQUAL "portable")
    set(have 0)
  elseif(VRXAPP_FEATURES STREQUAL "native")
    vrxapp_try(${feature} found)
    if(found)
      set(have 1)
    else()
      set(have 0)
    endif()
  else()
    set(have ${on_${VRXAPP_FEATURES}})
    if(have)
      vrxapp_try(${feature} found)
      if(NOT found)
        if(NOT feature IN_LIST VRXAPP_STANDIN_${VRXAPP_FEATURES})
          message(FATAL_ERROR "VRXAPP_FEATURES=${VRXAPP_FEATURES} takes ${feature}, "
                              "which this system does not have")
        endif()
        set(standin 1)
        list(APPEND VRXAPP_STANDINS ${feature})
      endif()
    endif()
  endif()
  string(APPEND VRXAPP_FEATURE_LINES "#define VRXAPP_HAVE_${feature} ${have}\n"
                                     "#define VRXAPP_STANDIN_${feature} ${standin}\n")
  if(have)
    list(APPEND VRXAPP_FEATURES_TAKEN ${feature})
  endif()
  set(VRXAPP_HAVE_${feature} ${have})
endforeach()

set(VRXAPP_FEATURES_DIR ${PROJECT_BINARY_DIR}/platform_features)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vrxapp_features.h.in
               ${VRXAPP_FEATURES_DIR}/vrxapp_features.h @ONLY)
target_include_directories(platform PRIVATE ${VRXAPP_FEATURES_DIR})
# The stand-in's declarations come before anything else in each of the platform's
# sources, and its headers after the system's own, as that system's would.
if(VRXAPP_STANDINS)
  set(standin_dir ${PROJECT_SOURCE_DIR}/cmake/standin/${VRXAPP_FEATURES})
  target_compile_options(platform PRIVATE -include ${standin_dir}/declarations.h
                                          -idirafter ${standin_dir})
endif()
target_compile_definitions(terminal PRIVATE VRXAPP_HAVE_TIPARM=${VRXAPP_HAVE_TIPARM})

list(JOIN VRXAPP_FEATURES_TAKEN " " taken)
message(STATUS "vrxapp: the ${VRXAPP_FEATURES} feature set: ${taken}")
if(VRXAPP_STANDINS)
  list(JOIN VRXAPP_STANDINS " " standins)
  message(STATUS "vrxapp: declared by cmake/standin/${VRXAPP_FEATURES}/, as that system "
                 "declares them: ${standins} (a build to test, not to use)")
endif()
