// The output queues by the ioctl or socket option each system has.
#include "platform/output_queue.h"

#include "vrxapp_features.h"

#if VRXAPP_HAVE_TIOCOUTQ || VRXAPP_HAVE_SIOCOUTQ || VRXAPP_HAVE_FIONWRITE
#include <sys/ioctl.h>
#endif
#if VRXAPP_HAVE_TIOCOUTQ
#include <termios.h>
#endif
#if VRXAPP_HAVE_SIOCOUTQ
#include <linux/sockios.h>
#endif
#if VRXAPP_HAVE_FIONWRITE
#include <sys/filio.h>
#endif
#if VRXAPP_HAVE_SO_NWRITE
#include <sys/socket.h>
#endif

namespace vrx {

namespace {

[[maybe_unused]] std::optional<std::size_t> Count(bool answered, int count) {
  if (!answered || count < 0) return std::nullopt;
  return static_cast<std::size_t>(count);
}

}  // namespace

std::optional<std::size_t> TerminalOutputQueue([[maybe_unused]] int fd) {
#if VRXAPP_HAVE_TIOCOUTQ
  int count = 0;
  return Count(ioctl(fd, TIOCOUTQ, &count) == 0, count);
#else
  return std::nullopt;
#endif
}

std::optional<std::size_t> ConnectionOutputQueue([[maybe_unused]] int fd) {
  int count = 0;
#if VRXAPP_HAVE_SIOCOUTQ
  return Count(ioctl(fd, SIOCOUTQ, &count) == 0, count);
#elif VRXAPP_HAVE_FIONWRITE
  return Count(ioctl(fd, FIONWRITE, &count) == 0, count);
#elif VRXAPP_HAVE_SO_NWRITE
  socklen_t size = sizeof count;
  return Count(getsockopt(fd, SOL_SOCKET, SO_NWRITE, &count, &size) == 0, count);
#else
  (void)count;
  return std::nullopt;
#endif
}

}  // namespace vrx
