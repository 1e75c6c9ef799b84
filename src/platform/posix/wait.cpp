// The wait by ppoll where the system has it; else by pselect, which waits on a
// terminal too (macOS's poll answers POLLNVAL for one and would never wait).
#include "platform/wait.h"

#include "vrxapp_features.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#if VRXAPP_HAVE_PPOLL
#include <poll.h>
#else
#include <sys/select.h>
#endif
#include <ctime>

namespace vrx {

namespace {

// How long until the deadline, never less than zero.
timespec TimeLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::max(std::chrono::nanoseconds(deadline - std::chrono::steady_clock::now()),
                       std::chrono::nanoseconds::zero());
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((left - seconds).count())};
}

}  // namespace

#if VRXAPP_HAVE_PPOLL

Woken WaitFor(const Watched& watched, WaitDeadline deadline, const char* what) {
  pollfd fds[3] = {{watched.input, POLLIN, 0},
                   {watched.wake, POLLIN, 0},
                   {watched.output, static_cast<short>(watched.send ? POLLOUT : 0), 0}};
  timespec timeout{};
  if (deadline) timeout = TimeLeft(*deadline);
  // A descriptor of -1 is left out by poll itself.
  int ready = ppoll(fds, 3, deadline ? &timeout : nullptr, nullptr);
  Woken woken;
  if (ready < 0) {
    if (errno == EINTR) return woken;
    throw std::system_error(errno, std::generic_category(), what);
  }
  constexpr short Gone = POLLHUP | POLLERR | POLLNVAL;
  woken.input = (fds[0].revents & (POLLIN | Gone)) != 0;
  woken.wake = (fds[1].revents & POLLIN) != 0;
  woken.output = (fds[2].revents & POLLOUT) != 0 || (watched.send && fds[2].revents != 0);
  woken.outputGone = (fds[2].revents & Gone) != 0;
  return woken;
}

#else

Woken WaitFor(const Watched& watched, WaitDeadline deadline, const char* what) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  int highest = -1;
  auto add = [&](int fd, fd_set& set) {
    if (fd < 0) return;
    if (fd >= FD_SETSIZE) throw std::system_error(EINVAL, std::generic_category(), what);
    FD_SET(fd, &set);
    highest = std::max(highest, fd);
  };
  add(watched.input, readable);
  add(watched.wake, readable);
  if (watched.send) add(watched.output, writable);
  timespec timeout{};
  if (deadline) timeout = TimeLeft(*deadline);
  int ready =
      pselect(highest + 1, &readable, &writable, nullptr, deadline ? &timeout : nullptr, nullptr);
  Woken woken;
  if (ready < 0) {
    if (errno == EINTR) return woken;
    throw std::system_error(errno, std::generic_category(), what);
  }
  // select tells no hang-up apart: a hung-up input reads as readable (the end), a gone
  // output as writable (the write fails).
  woken.input = watched.input >= 0 && FD_ISSET(watched.input, &readable);
  woken.wake = watched.wake >= 0 && FD_ISSET(watched.wake, &readable);
  woken.output = watched.send && watched.output >= 0 && FD_ISSET(watched.output, &writable);
  return woken;
}

#endif

}  // namespace vrx
