// State for the restore routine lives in plain statics filled before any signal
// handler can run; the handler only reads it.
#include "terminal/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace vrx {

namespace {

constexpr std::size_t UndoCapacity = 256;

int keyboard = -1;
int output = -1;
termios restoreTermios{};
char undo[UndoCapacity];
std::size_t undoLength = 0;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the restore flag must be signal-safe");

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing more to put back
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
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
  armed = true;
}

void RearmTerminalRestore() {
  armed = keyboard >= 0;
}

void DisarmTerminalRestore() {
  armed = false;
}

void RestoreTerminal() {
  if (!armed.exchange(false)) return;
  int savedErrno = errno;
  WriteAll(output, undo, undoLength);
  // TCSADRAIN: the undo bytes go out under the raw settings they were written for.
  while (tcsetattr(keyboard, TCSADRAIN, &restoreTermios) < 0 && errno == EINTR) {
  }
  errno = savedErrno;
}

}  // namespace vrx
