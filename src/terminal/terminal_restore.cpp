// State for the restore routine lives in plain statics filled before any signal
// handler can run; the handler only reads it. The bytes go out through a description
// of the terminal of our own that never blocks, opened when the restore is armed, so
// that the shell's description of it keeps its flags.
#include "terminal/terminal_restore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/clock.h"
#include "platform/descriptors.h"
#include "platform/held_signals.h"
#include "platform/output_queue.h"
#include "platform/terminal_settings.h"

namespace vrx {

namespace {

constexpr std::size_t UndoCapacity = 256;

int keyboard = -1;
int output = -1;
int ownWriter = -1;  // non-blocking, our own open file description of the output's terminal
TerminalSettings restoreSettings;
char undo[UndoCapacity];
std::size_t undoLength = 0;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the restore flag must be signal-safe");

long MillisecondsLeft(long start) {
  return RestoreTimeLimitMilliseconds - (MonotonicMilliseconds() - start);
}

void OpenOwnWriter(int fd) {
  if (ownWriter >= 0) CloseDescriptor(ownWriter);
  ownWriter = OpenOwnTerminalWriter(fd);
}

// Writes what the terminal takes before the time runs out.
void WriteWithin(int fd, const char* bytes, std::size_t length, long start) {
  bool socket = true;
  while (length > 0 && MillisecondsLeft(start) > 0) {
    long written = WriteSome(fd, bytes, length, socket);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      WaitWritableWithin(fd, static_cast<int>(std::max(MillisecondsLeft(start), 1L)));
    } else if (written == 0 || errno != EINTR) {
      return;  // the terminal is gone: nothing more to put back
    }
  }
}

// Without a description of our own (a connection, say), the output's own is made
// non-blocking for the moment of the write.
void WriteToScreen(const char* bytes, std::size_t length, long start) {
  if (output < 0 || length == 0) return;
  if (ownWriter >= 0) return WriteWithin(ownWriter, bytes, length, start);
  std::optional<bool> wasNonBlocking = SetNonBlocking(output, true);
  WriteWithin(output, bytes, length, start);
  if (wasNonBlocking && !*wasNonBlocking) SetNonBlocking(output, false);
}

// The undo bytes should go out under the raw settings they were written for; a
// terminal that does not drain in time gets its settings anyway.
void AwaitDrain(long start) {
  for (;;) {
    std::optional<std::size_t> queued = TerminalOutputQueue(output);
    if (!queued || *queued == 0 || MillisecondsLeft(start) <= 0) return;
    PauseMilliseconds(2);
  }
}

// The terminal's stop held: a job that is no longer in the foreground may still put
// back the settings instead of being stopped for trying.
void SetSettings() {
  if (keyboard < 0) return;
  TerminalStopHeld held;
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (ApplyTerminalSettings(keyboard, restoreSettings) || errno != EINTR) break;
  }
}

void Restore(const char* lastBytes, std::size_t lastLength) {
  if (!armed) return;
  int savedErrno = errno;
  long start = MonotonicMilliseconds();
  WriteToScreen(lastBytes, lastLength, start);
  WriteToScreen(undo, undoLength, start);
  if (output >= 0) AwaitDrain(start);
  SetSettings();
  armed = false;
  errno = savedErrno;
}

}  // namespace

void ArmTerminalRestore(int keyboardFd, const TerminalSettings& original, int outputFd,
                        std::string_view undoBytes) {
  armed = false;
  keyboard = keyboardFd;
  output = outputFd;
  restoreSettings = original;
  undoLength = std::min(undoBytes.size(), UndoCapacity);
  std::memcpy(undo, undoBytes.data(), undoLength);
  OpenOwnWriter(outputFd);
  armed = true;
}

void RearmTerminalRestore(const TerminalSettings& original) {
  armed = false;
  restoreSettings = original;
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
