// The real terminal behind the console: raw keyboard through the key decoder, the
// newest model sent through a FrameOutput that never blocks, pauses that sleep, and
// the signals, resizes and suspends a full-screen program must live with. All waiting
// blocks in the platform's wait on the keyboard, the signal pipe and, while frames wait, the
// output. A pty cannot tell what its reader has taken (TIOCOUTQ says 0 there, however
// full it is), so a status request behind a frame asks the terminal itself where the
// marks' rule wants one, and on a slow terminal the next frame waits for its answer: it
// gets only the newest screen.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "device/frame_marks.h"
#include "device/frame_output.h"
#include "device/stream_device.h"
#include "device/terminal_caps.h"
#include "platform/descriptors.h"
#include "platform/terminal_settings.h"

namespace vrx {

// The terminal cannot be used; the message says why, in one line.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int NeededTerminalRows = WindowRows;
inline constexpr int NeededTerminalColumns = ScreenColumns;
// At the end of a run and before a suspend, how long the terminal may take nothing
// before the rest of the last frame is left unsent. A run ended by a signal or by a
// stalled terminal waits for nothing.
inline constexpr std::chrono::seconds ClosingDrainLimit{1};

// A description of the terminal of our own, opened non-blocking, so that the shell's
// description of it keeps its flags. Where none can be opened, the fd given, as it is.
class TerminalWriter {
 public:
  explicit TerminalWriter(int fd);
  ~TerminalWriter();
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
  bool own_ = false;
};

class TerminalDevice : public StreamDevice {
 public:
  // Takes the terminal on standard input and output into raw mode. Throws
  // TerminalUnavailable, with the terminal untouched, when they are no terminal or
  // the terminal cannot address the cursor. A job started in the background waits,
  // stopped, until it is brought to the foreground; told to end meanwhile, it throws
  // ProgramInterrupted with the terminal untouched. A terminal that shows code page 437
  // (a board's pty that reads the door's output as CP437) is driven as a caller's
  // terminal is, with ANSI-BBS sequences and CP437 bytes both ways; terminfo drives any
  // other.
  explicit TerminalDevice(CellEncoding cells = CellEncoding::Utf8);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Leaves the last screen standing, puts the cursor at column 1 below its lowest
  // text and puts the terminal back. Safe to call twice.
  void Close();

 private:
  // False, with errno, when the terminal would not take the raw settings.
  bool EnterRawMode();
  bool InForeground() const;
  void WaitUntilForeground();
  void ReadSize();
  bool LargeEnough() const override;
  FrameOutput& Frames() override { return frames_; }
  int WindowColumns() const override { return columns_; }
  // Sends what the terminal takes now; one that answers nothing and read nothing for a
  // whole queue's worth gets the newest screen in place of the queue once it reads again.
  void SendNow() override;
  // Looks again whether the tty holds bytes it has not sent on (a serial line).
  void LookAtQueue();
  // Nothing while the tty held bytes when last looked at; all otherwise.
  std::size_t Budget() const { return heldByQueue_ ? 0 : FrameOutput::Unlimited; }
  std::string MarkBehind(std::size_t frameBytes);
  // Reads the terminal's answers to the marks still out, for `limit` at most, so that
  // none reaches the shell; keys that come meanwhile wait as ever.
  void AwaitMarks(std::chrono::milliseconds limit);
  // Waits for input, a signal, the output taking bytes, or `until` (none: as long
  // as it takes) and handles what came. Never waits past the decoder's quiet gap, nor
  // past the output's stall limit.
  void Pump(std::optional<Clock::time_point> until) override;
  void ReadInput();
  // The terminal's own signal characters act at once, as the terminal would make them
  // act; keys typed before them are kept.
  bool ActsAtOnce(const Key& key) override;
  bool IsSignalCharacter(const Key& key, TerminalSettings::SignalKey which) const;
  void TakeSignal(int signal) override;
  void Suspend();
  void Resume();
  std::string LastScreen();
  bool Overtaken() const;
  std::string Abandon();
  void Write(std::string_view bytes);
  void SendRest();

  int keyboard_ = StandardInput;
  int output_ = StandardOutput;
  TerminalSettings original_;
  CellEncoding cells_;
  TerminalCaps caps_;
  TerminalWriter writer_{output_};
  FrameOutput frames_;
  FrameMarks marks_;     // the terminal's answers to status requests, saying what it has read
  bool marking_ = true;  // marks may go behind frames; not behind the last ones
  bool heldByQueue_ = false;
  bool away_ = false;  // stopped, or in the background: the terminal is not ours
  bool outputStalled_ = false;
  bool closed_ = false;
  int rows_ = NeededTerminalRows;
  int columns_ = NeededTerminalColumns;
};

}  // namespace vrx
