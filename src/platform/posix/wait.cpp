// The wait by ppoll where the system has it, else by poll (to the millisecond, rounded
// up); by pselect only where a terminal or another device is watched on a system whose
// poll cannot wait on one (macOS's answers POLLNVAL for a device and would never wait).
// No descriptor is too high for either: select's sets are as long as the highest one
// needs.

// macOS's select refuses a descriptor set longer than FD_SETSIZE unless its unlimited
// form is asked for (select(2)); elsewhere the name means nothing.
#define _DARWIN_UNLIMITED_SELECT 1  // NOLINT(bugprone-reserved-identifier): the system's name

#include "platform/wait.h"

#include "vrxapp_features.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>

#if !VRXAPP_HAVE_POLL_WAITS_ON_TERMINALS
#include <sys/select.h>
#include <sys/stat.h>

#include <vector>
#endif

namespace vrx {

namespace {

using Clock = std::chrono::steady_clock;

// How long until the deadline, never less than zero.
std::chrono::nanoseconds Left(Clock::time_point deadline) {
  return std::max(std::chrono::nanoseconds(deadline - Clock::now()),
                  std::chrono::nanoseconds::zero());
}

[[maybe_unused]] timespec TimeLeft(Clock::time_point deadline) {
  std::chrono::nanoseconds left = Left(deadline);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((left - seconds).count())};
}

#if VRXAPP_HAVE_PPOLL

int Poll(pollfd (&fds)[3], WaitDeadline deadline) {
  timespec timeout{};
  if (deadline) timeout = TimeLeft(*deadline);
  return ppoll(fds, 3, deadline ? &timeout : nullptr, nullptr);
}

#else

// Rounded up, so that the wait never ends before the deadline; none: -1. A deadline
// beyond what an int holds ends the wait early, which the callers take as a wake-up.
int Poll(pollfd (&fds)[3], WaitDeadline deadline) {
  int timeout = -1;
  if (deadline) {
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(Left(*deadline)).count();
    timeout = static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
  }
  return poll(fds, 3, timeout);
}

#endif

Woken PollFor(const Watched& watched, WaitDeadline deadline, const char* what) {
  pollfd fds[3] = {{watched.input, POLLIN, 0},
                   {watched.wake, POLLIN, 0},
                   {watched.output, static_cast<short>(watched.send ? POLLOUT : 0), 0}};
  // A descriptor of -1 is left out by poll itself.
  int ready = Poll(fds, deadline);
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

#if !VRXAPP_HAVE_POLL_WAITS_ON_TERMINALS

bool IsDevice(int fd) {
  struct stat status {};
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISCHR(status.st_mode);
}

// A descriptor set for select of any length: as many fd_set as the highest descriptor
// needs, one after another, which the system reads as one set of that many bits.
class DescriptorSet {
 public:
  explicit DescriptorSet(int highest) : sets_(static_cast<std::size_t>(highest / FD_SETSIZE) + 1) {
    for (fd_set& set : sets_) FD_ZERO(&set);
  }

  void Add(int fd) { FD_SET(fd % FD_SETSIZE, &sets_[Index(fd)]); }
  bool Has(int fd) const { return fd >= 0 && FD_ISSET(fd % FD_SETSIZE, &sets_[Index(fd)]); }
  fd_set* Sets() { return sets_.data(); }

 private:
  static std::size_t Index(int fd) { return static_cast<std::size_t>(fd / FD_SETSIZE); }

  static_assert(sizeof(fd_set) * CHAR_BIT == FD_SETSIZE, "an fd_set is its bits and no more");
  std::vector<fd_set> sets_;
};

Woken SelectFor(const Watched& watched, WaitDeadline deadline, const char* what) {
  const int output = watched.send ? watched.output : -1;
  const int highest = std::max({watched.input, watched.wake, output});
  DescriptorSet readable(highest);
  DescriptorSet writable(highest);
  for (int fd : {watched.input, watched.wake}) {
    if (fd >= 0) readable.Add(fd);
  }
  if (output >= 0) writable.Add(output);
  timespec timeout{};
  if (deadline) timeout = TimeLeft(*deadline);
  int ready = pselect(highest + 1, readable.Sets(), writable.Sets(), nullptr,
                      deadline ? &timeout : nullptr, nullptr);
  Woken woken;
  if (ready < 0) {
    if (errno == EINTR) return woken;
    throw std::system_error(errno, std::generic_category(), what);
  }
  // select tells no hang-up apart: a hung-up input reads as readable (the end), a gone
  // output as writable (the write fails).
  woken.input = readable.Has(watched.input);
  woken.wake = readable.Has(watched.wake);
  woken.output = writable.Has(output);
  return woken;
}

#endif

}  // namespace

Woken WaitFor(const Watched& watched, WaitDeadline deadline, const char* what) {
#if !VRXAPP_HAVE_POLL_WAITS_ON_TERMINALS
  if (IsDevice(watched.input) || IsDevice(watched.output)) {
    return SelectFor(watched, deadline, what);
  }
#endif
  return PollFor(watched, deadline, what);
}

}  // namespace vrx
