# What the system offers beyond POSIX.1-2008, found by trying it; the platform floor's
# posix/ folder takes each feature found and falls back on plain POSIX where one is
# missing (macOS has none of the Linux ones below). VRXAPP_PORTABLE_POSIX takes every
# feature as missing, so that the fallbacks are built, and tested, on Linux too.
# The answers go to vrxapp_features.h in the build directory, which only the posix/ folder's
# sources include.
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)
include(CheckIncludeFileCXX)

# name, then the test: SYMBOL <symbol> <headers...> or SOURCE <code>.
function(vrxapp_feature name kind)
  if(VRXAPP_PORTABLE_POSIX)
    set(${name} 0 PARENT_SCOPE)
    return()
  endif()
  if(kind STREQUAL "SYMBOL")
    list(GET ARGN 0 symbol)
    list(SUBLIST ARGN 1 -1 headers)
    check_cxx_symbol_exists(${symbol} "${headers}" ${name}_FOUND)
  elseif(kind STREQUAL "INCLUDE")
    check_include_file_cxx(${ARGN} ${name}_FOUND)
  else()
    check_cxx_source_compiles("${ARGN}" ${name}_FOUND)
  endif()
  if(${name}_FOUND)
    set(${name} 1 PARENT_SCOPE)
  else()
    set(${name} 0 PARENT_SCOPE)
  endif()
endfunction()

# Waiting with a signal mask and a timespec; else pselect, which (unlike poll on macOS)
# also waits on a terminal.
vrxapp_feature(VRXAPP_HAVE_PPOLL SYMBOL ppoll poll.h signal.h)
# The self-pipe made non-blocking and close-on-exec in one call; else pipe and fcntl.
vrxapp_feature(VRXAPP_HAVE_PIPE2 SYMBOL pipe2 fcntl.h unistd.h)
# An unnamed file given its name through /proc once complete; else a named temporary.
vrxapp_feature(VRXAPP_HAVE_O_TMPFILE SOURCE "
#include <fcntl.h>
int main() { return O_TMPFILE; }")
vrxapp_feature(VRXAPP_HAVE_PROC_LINKAT SOURCE "
#include <fcntl.h>
#include <unistd.h>
int main() { return linkat(AT_FDCWD, \"/proc/self/fd/0\", AT_FDCWD, \"x\", AT_SYMLINK_FOLLOW); }")
# The append-only flag of a directory (chattr +a); else no directory is taken as one.
vrxapp_feature(VRXAPP_HAVE_FS_IOC_GETFLAGS SOURCE "
#include <linux/fs.h>
#include <sys/ioctl.h>
int main() { int flags = 0; return ioctl(0, FS_IOC_GETFLAGS, &flags) + (flags & FS_APPEND_FL); }")
# The BSDs' and macOS's file flags, where a directory's append-only flag is.
vrxapp_feature(VRXAPP_HAVE_ST_FLAGS SOURCE "
#include <sys/stat.h>
int main() { struct stat status {}; return (status.st_flags & (UF_APPEND | SF_APPEND)) != 0; }")
# The bytes a connection or a terminal has not taken yet.
vrxapp_feature(VRXAPP_HAVE_SIOCOUTQ SOURCE "
#include <linux/sockios.h>
#include <sys/ioctl.h>
int main() { int count = 0; return ioctl(0, SIOCOUTQ, &count); }")
vrxapp_feature(VRXAPP_HAVE_FIONWRITE SOURCE "
#include <sys/ioctl.h>
#include <sys/filio.h>
int main() { int count = 0; return ioctl(0, FIONWRITE, &count); }")
vrxapp_feature(VRXAPP_HAVE_SO_NWRITE SOURCE "
#include <sys/socket.h>
int main() { int count = 0; socklen_t size = sizeof count;
             return getsockopt(0, SOL_SOCKET, SO_NWRITE, &count, &size); }")
vrxapp_feature(VRXAPP_HAVE_TIOCOUTQ SOURCE "
#include <sys/ioctl.h>
#include <termios.h>
int main() { int count = 0; return ioctl(0, TIOCOUTQ, &count); }")
# A send that raises no SIGPIPE on a peer that has gone; else a plain write (the
# program ignores SIGPIPE anyway).
vrxapp_feature(VRXAPP_HAVE_MSG_NOSIGNAL SOURCE "
#include <sys/socket.h>
int main() { return send(0, \"\", 0, MSG_NOSIGNAL) + 0; }")
# Waiting a moment for one signal; else sigsuspend with an alarm of its own.
vrxapp_feature(VRXAPP_HAVE_SIGTIMEDWAIT SYMBOL sigtimedwait signal.h)
# The real-time signals, whose default action ends the process too.
vrxapp_feature(VRXAPP_HAVE_SIGRTMIN SOURCE "
#include <signal.h>
int main() { return SIGRTMIN + SIGRTMAX; }")

if(VRXAPP_PORTABLE_POSIX)
  set(VRXAPP_PORTABLE_POSIX_01 1)
else()
  set(VRXAPP_PORTABLE_POSIX_01 0)
endif()
set(VRXAPP_FEATURES_DIR ${PROJECT_BINARY_DIR}/platform_features)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vrxapp_features.h.in ${VRXAPP_FEATURES_DIR}/vrxapp_features.h)
target_include_directories(platform PRIVATE ${VRXAPP_FEATURES_DIR})
if(VRXAPP_PORTABLE_POSIX)
  message(STATUS "vrxapp: portable POSIX build (only POSIX.1-2008 is used)")
endif()
