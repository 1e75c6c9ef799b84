// The device over a caller's connection: a telnet socket or a line of raw bytes, handed
// over by a board or a super-server, or a board's pty (made raw for the call and put
// back at every ending). Keys come through the telnet layer and the key
// decoder; the screen goes out as ANSI-BBS, at most one frame in flight, paced to the
// caller's line, so that a slow or stalled caller only ever gets the newest screen. A
// hang-up, the idle limit and the caller's time end the run. Nothing in it grows with
// what the caller sends.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "console/program_end.h"
#include "device/frame_marks.h"
#include "device/frame_output.h"
#include "device/stream_device.h"
#include "device/terminal_caps.h"
#include "door/telnet.h"
#include "door/token_bucket.h"
#include "door/urgent_inline.h"
#include "platform/held_signals.h"

namespace vrx {

struct ConnectionSettings {
  int input = 0;       // the descriptor read
  int output = 1;      // the descriptor written; may be the same
  bool telnet = true;  // false: the bytes go as they are (a serial line)
  CellEncoding cells = CellEncoding::Cp437;
  long baud = 0;  // the line's rate in bits per second; 0: not paced
  std::optional<std::chrono::seconds> idleLimit;  // none: no limit
  std::optional<std::chrono::seconds> timeLimit;  // the caller's time from now; none: no limit
  // The board takes the caller back once the door ends (false: the call ends with it,
  // as under a super-server); the limits' lines say which.
  bool backToBoard = false;
  // The connection is the door's to end (a super-server's, or one the door made): once
  // the record is written it is shut down in order, what the caller still sends read
  // and dropped, so that its close resets nothing. A board's socket is left open for
  // the board.
  bool endsWithTheDoor = false;
};

// A window of this size is assumed until the caller reports its own.
inline constexpr CallerWindowSize AssumedCallerWindow{80, 25};

class ConnectionDevice : public StreamDevice {
 public:
  // Takes over the descriptors (non-blocking while in use) and sends the telnet greeting.
  explicit ConnectionDevice(const ConnectionSettings& settings);
  ~ConnectionDevice() override;
  ConnectionDevice(const ConnectionDevice&) = delete;
  ConnectionDevice& operator=(const ConnectionDevice&) = delete;

  // Sends the last screen in full, puts the cursor below it and gives the descriptors
  // back as they were. Waits a bounded time for a slow caller. Safe to call twice.
  void Close();
  // Sends one line to the caller in place of the program and closes.
  void Refuse(std::string_view line);

 private:
  // Of the signals the ending ones act, and a resize of a pty that is the caller's
  // terminal; a caller's connection has no terminal to give back on a stop.
  void Pump(std::optional<Clock::time_point> until) override;
  std::optional<Clock::time_point> NextWake(std::optional<Clock::time_point> until) const;
  // Reads once; false when nothing more is there to read now.
  bool ReadInput();
  // A hang-up ends the call only once the keys that came before it are used up: the
  // program asks for a key, none waits, and no more can come.
  void OutOfKeys() override;
  void EndOfInput();
  void TakeWhatArrived();
  bool OutputGone() const { return outputGone_ || output_.Lost(); }
  void TakeAnswers(const std::string& replies);
  void TakeWindow(CallerWindowSize window);
  void TakeSignal(int signal) override;
  void TakeData(std::string_view data);
  std::string MarkBehind(std::size_t frameBytes);
  [[noreturn]] void EndStalled();
  void CheckLimits();
  [[noreturn]] void EndCall(CallLimit limit);
  [[noreturn]] void HangUp();
  FrameOutput& Frames() override { return output_; }
  int WindowColumns() const override { return window_.columns; }
  void SendNow() override { Send(); }
  void LookAtHeld();
  std::size_t Budget();
  std::size_t PaceBudget();
  std::size_t Baud() const;
  void Send();
  void Drain(std::chrono::seconds grace);
  void LetTheLineBeRead();
  bool LargeEnough() const override;
  void Restore();

  ConnectionSettings settings_;
  std::optional<bool> inputWasNonBlocking_;  // none: not changed
  std::optional<bool> outputWasNonBlocking_;
  bool signalsInstalled_ = false;
  std::optional<BrokenPipeSignalIgnored> pipeIgnored_;
  FrameOutput output_;
  std::optional<int> terminal_;  // the connection's terminal (a board's pty), if it is one
  bool windowReported_ = false;  // telnet reported the window: the pty's size no longer counts
  TelnetLayer telnet_;
  TokenBucket bucket_;
  FrameMarks marks_;                // the caller's telnet client saying what it has read
  std::size_t answersWaiting_ = 0;  // option answers queued since the output was last idle
  Clock::time_point lastTyped_;
  std::optional<Clock::time_point> timeUp_;
  bool held_ = false;  // bytes wait for the caller to take the ones sent before them
  bool hungUp_ = false;
  bool inputEnded_ = false;  // the caller's side sends no more: end of input or a reset
  bool outputGone_ = false;  // the caller's side takes no more; what it sent is still read
  bool closed_ = false;
  bool lastFrame_ = false;  // what goes now is the last: no timing mark is asked behind it
  UrgentDataInline urgent_;
  CallerWindowSize window_ = AssumedCallerWindow;
};

}  // namespace vrx
