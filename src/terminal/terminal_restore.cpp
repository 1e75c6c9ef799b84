// State for the restore routine lives in plain statics filled before any signal
// handler can run; the handler only reads it. The bytes go out through a description
// of the terminal of our own that never blocks, opened when the restore is armed, so
// that the shell's description of it keeps its flags.
#include "terminal/terminal_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/held_signals.h"

namespace vrx {

namespace {

constexpr std::size_t UndoCapacity = 256;

int keyboard = -1;
int output = -1;
int ownWriter = -1;  // O_NONBLOCK, our own open file description of the output's terminal
termios restoreTermios{};
char undo[UndoCapacity];
std::size_t undoLength = 0;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the restore flag must be signal-safe");

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

long MillisecondsLeft(const timespec& start) {
  return RestoreTimeLimitMilliseconds - MillisecondsSince(start);
}

void OpenOwnWriter(int fd) {
  if (ownWriter >= 0) close(ownWriter);
  ownWriter = -1;
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return;
  ownWriter = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Writes what the terminal takes before the time runs out.
void WriteWithin(int fd, const char* bytes, std::size_t length, const timespec& start) {
  while (length > 0 && MillisecondsLeft(start) > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, static_cast<int>(std::max(MillisecondsLeft(start), 1L)));
    } else if (written == 0 || errno != EINTR) {
      return;  // the terminal is gone: nothing more to put back
    }
  }
}

// Without a description of our own (a connection, say), the output's own is made
// non-blocking for the moment of the write.
void WriteToScreen(const char* bytes, std::size_t length, const timespec& start) {
  if (output < 0 || length == 0) return;
  if (ownWriter >= 0) return WriteWithin(ownWriter, bytes, length, start);
  int flags = fcntl(output, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(output, F_SETFL, flags | O_NONBLOCK);
  WriteWithin(output, bytes, length, start);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(output, F_SETFL, flags);
}

// The undo bytes should go out under the raw settings they were written for; a
// terminal that does not drain in time gets its settings anyway.
void AwaitDrain(const timespec& start) {
  int queued = 0;
  while (ioctl(output, TIOCOUTQ, &queued) == 0 && queued > 0 && MillisecondsLeft(start) > 0) {
    timespec moment{0, 2'000'000};
    nanosleep(&moment, nullptr);
  }
}

// SIGTTOU held: a job that is no longer in the foreground may still put back the
// settings instead of being stopped for trying.
void SetSettings() {
  if (keyboard < 0) return;
  sigset_t terminalOutput;
  sigemptyset(&terminalOutput);
  sigaddset(&terminalOutput, SIGTTOU);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &terminalOutput, &before);
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (tcsetattr(keyboard, TCSANOW, &restoreTermios) == 0 || errno != EINTR) break;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Restore(const char* lastBytes, std::size_t lastLength) {
  if (!armed) return;
  int savedErrno = errno;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  WriteToScreen(lastBytes, lastLength, start);
  WriteToScreen(undo, undoLength, start);
  if (output >= 0) AwaitDrain(start);
  SetSettings();
  armed = false;
  errno = savedErrno;
}

}  // namespace

void ArmTerminalRestore(int keyboardFd, const termios& original, int outputFd,
                        std::string_view undoBytes) {
  armed = false;
  keyboard = keyboardFd;
  output = outputFd;
  restoreTermios = original;
  undoLength = std::min(undoBytes.size(), UndoCapacity);
  std::memcpy(undo, undoBytes.data(), undoLength);
  OpenOwnWriter(outputFd);
  armed = true;
}

void RearmTerminalRestore(const termios& original) {
  armed = false;
  restoreTermios = original;
  armed = keyboard >= 0 || output >= 0;
}

void DisarmTerminalRestore() {
  armed = false;
}

void RestoreTerminal() {
  Restore(nullptr, 0);
}

void RestoreTerminalSettings() {
  if (!armed) return;
  int savedErrno = errno;
  SetSettings();
  armed = false;
  errno = savedErrno;
}

void RestoreTerminalAfter(std::string_view lastBytes) {
  HeldSignals held;
  Restore(lastBytes.data(), lastBytes.size());
}

}  // namespace vrx
