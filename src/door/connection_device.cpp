// The connection device. All waiting is one wait on the caller's input, the signal pipe
// and, while bytes wait to go, the caller's output. The frames go through FrameOutput,
// which makes one only when the one before it has gone, from the newest model; the
// device gives it a budget: what the line's pace allows, and nothing while the caller
// has not yet taken what was sent before. Every buffer has a fixed bound.
#include "door/connection_device.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "console/program_end.h"
#include "door/caller_terminal.h"
#include "door/telnet.h"
#include "platform/descriptors.h"
#include "platform/output_queue.h"
#include "platform/signal_numbers.h"
#include "platform/terminal_settings.h"
#include "platform/wait.h"
#include "terminal/signals.h"

namespace vrx {

namespace {

using namespace std::chrono_literals;

// Answers to the caller's option requests beyond this many bytes waiting are dropped: a
// client that asks without reading gets no more.
constexpr std::size_t AnswersLimit = 64 * 1024;
// How long the last screen, or a farewell line, may take to reach a slow caller
// beyond the time its bytes need at the line's rate.
constexpr std::chrono::seconds FarewellGrace{5};
constexpr std::size_t ReadSize = 4096;
// Once the output is gone, what has arrived is read up to this many reads (the key queue
// holds far fewer keys), so that a sender that never stops cannot hold the end off.
constexpr int ReadsOnceOutputIsGone = 64;
// The bytes of one key cross a network in pieces: a terminal program may write an escape
// sequence a byte at a time, and any hop may split it. A lone ESC is Esc only after this
// much silence, not after the local terminal's short gap.
constexpr std::chrono::milliseconds CallerEscapeGap{400};
// A limit's line stays this long on the caller's screen before the door ends, where the
// board takes the caller back and would draw over it at once.
constexpr std::chrono::seconds FarewellReadable{2};
// Bytes sent to a socket that the caller has not taken yet would reach it long after
// newer frames were made: nothing more goes until they are taken, and this often the
// device looks again.
constexpr std::chrono::milliseconds HeldOutputCheck{25};

// What the caller is told when a limit ends the call: back to the board where the board
// keeps the connection, goodbye where the call ends with the door.
const char* FarewellOf(CallLimit limit, bool backToBoard) {
  switch (limit) {
    case CallLimit::Idle:
      return backToBoard ? "Nothing was typed for too long; back to the board."
                         : "Nothing was typed for too long; goodbye.";
    case CallLimit::Time:
      return backToBoard ? "Your time is up; back to the board." : "Your time is up; goodbye.";
  }
  return "";
}

// What a terminal left by the door needs should the program die on the way: its own
// colours and a cursor.
std::string UndoBytes(CellEncoding cells) {
  TerminalCaps caps = AnsiBbsCaps(cells);
  return caps.resetAttributes + caps.showCursor;
}

// The bytes sent on a socket that the far end has not taken yet; 0 where the descriptor
// cannot tell (a pipe).
std::size_t NotYetTaken(int fd) {
  return ConnectionOutputQueue(fd).value_or(0);
}

// Whether it was non-blocking before.
bool MakeNonBlocking(int fd) {
  std::optional<bool> was = SetNonBlocking(fd, true);
  if (!was) throw std::system_error(errno, std::generic_category(), "the connection");
  return *was;
}

std::optional<std::chrono::steady_clock::time_point> Earliest(
    std::optional<std::chrono::steady_clock::time_point> a,
    std::optional<std::chrono::steady_clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

ConnectionDevice::ConnectionDevice(const ConnectionSettings& settings)
    : StreamDevice(CallerEscapeGap),
      settings_(settings),
      output_(settings.output, AnsiBbsCaps(settings.cells)),
      bucket_(settings.baud / 10, Clock::now()),
      lastTyped_(Clock::now()) {
  if (!InstallSignalHandlers()) {
    throw std::system_error(errno, std::generic_category(), "cannot make the signal pipe");
  }
  signalsInstalled_ = true;
  decoder_ = KeyDecoder(0x7F, settings_.cells);
  try {
    terminal_ = TakeCallerTerminal(settings_.input, settings_.output, UndoBytes(settings_.cells));
    if (terminal_) window_ = TerminalWindow(*terminal_).value_or(AssumedCallerWindow);
    inputWasNonBlocking_ = MakeNonBlocking(settings_.input);
    outputWasNonBlocking_ = settings_.output == settings_.input ? inputWasNonBlocking_
                                                                : MakeNonBlocking(settings_.output);
  } catch (...) {
    Restore();
    throw;
  }
  // A caller who hung up reads as such from a write, not as a signal that kills.
  pipeIgnored_.emplace();
  if (settings_.timeLimit) timeUp_ = Clock::now() + *settings_.timeLimit;
  if (settings_.telnet) {
    urgent_.Take(settings_.input);
    output_.EncodeFramesWith(TelnetLayer::EscapeOutput);
    output_.FollowFramesWith([this](std::size_t bytes) { return MarkBehind(bytes); });
    output_.HoldFramesWhile([this] { return marks_.Holds(Clock::now()); });
    output_.CutFramesTo([this] { return marks_.Room(Clock::now()); });
    marks_.SetLinePace(settings_.baud / 10);
    std::string probe;
    for (std::size_t mark = 0; mark < FrameMarks::ProbeMarks; ++mark)
      probe += telnet_.RequestMark();
    output_.Append(TelnetLayer::Greeting() + probe);
    marks_.ProbeSent(Clock::now(), TelnetLayer::Greeting().size() + probe.size());
  }
  Send();
}

// An ending that skipped Close (an error that left the run) leaves the caller's terminal
// usable all the same.
ConnectionDevice::~ConnectionDevice() {
  try {
    Close();
  } catch (...) {
    Restore();
  }
}

bool ConnectionDevice::LargeEnough() const {
  return window_.rows >= WindowRows && window_.columns >= ScreenColumns;
}

void ConnectionDevice::Close() {
  if (closed_) return;
  closed_ = true;
  lastFrame_ = true;
  if (!hungUp_ && !OutputGone() && (presented_ || noticeShown_)) {
    // The newest screen, then the cursor below it; a run that a signal ends sends what
    // the line takes at once and waits for nothing.
    output_.DrawNewest();
    output_.Append(output_.GetPresenter().Leave(window_.rows));
    Drain(EndingSignalNoted() != 0 ? 0s : FarewellGrace);
  }
  Restore();
}

void ConnectionDevice::Refuse(std::string_view line) {
  lastFrame_ = true;
  output_.Append(std::string(line) + "\r\n");
  Drain(FarewellGrace);
  closed_ = true;
  Restore();
}

void ConnectionDevice::Restore() {
  if (inputWasNonBlocking_) SetNonBlocking(settings_.input, *inputWasNonBlocking_);
  if (outputWasNonBlocking_ && settings_.output != settings_.input) {
    SetNonBlocking(settings_.output, *outputWasNonBlocking_);
  }
  inputWasNonBlocking_.reset();
  outputWasNonBlocking_.reset();
  GiveBackCallerTerminal();
  urgent_.GiveBack();
  if (signalsInstalled_) UninstallSignalHandlers();
  signalsInstalled_ = false;
  pipeIgnored_.reset();
}

std::optional<ConnectionDevice::Clock::time_point> ConnectionDevice::NextWake(
    std::optional<Clock::time_point> until) const {
  until = Earliest(until, QuietEnd());
  if (settings_.idleLimit) until = Earliest(until, lastTyped_ + *settings_.idleLimit);
  until = Earliest(until, timeUp_);
  if (!output_.WantsWrite()) return until;
  if (held_) return Earliest(until, Clock::now() + HeldOutputCheck);
  until = Earliest(until, marks_.WakeAt(Clock::now()));
  // Bytes held back by the pace go when the bucket has filled.
  if (bucket_.Limited()) until = Earliest(until, bucket_.ReadyFor(FrameOutput::Unlimited));
  if (std::optional<Clock::time_point> since = output_.WaitingSince(); since) {
    until = Earliest(until, *since + OutputStallLimit);
  }
  return until;
}

void ConnectionDevice::Pump(std::optional<Clock::time_point> until) {
  if (output_.WantsWrite() && !output_.FrameHeld()) LookAtHeld();
  bool writable = output_.WantsWrite() && !output_.FrameHeld() && Budget() > 0;
  until = NextWake(until);
  // A side that has ended is watched no more: its hang-up would wake every wait.
  Watched watched{inputEnded_ ? -1 : settings_.input, SignalPipeFd(),
                  OutputGone() ? -1 : settings_.output, writable};
  Woken woken = WaitFor(watched, until, "waiting for the caller");
  if (woken.wake) HandleSignals();
  if (woken.input) ReadInput();
  if (woken.outputGone) outputGone_ = true;
  Send();
  // A caller that takes nothing for that long is as gone as one that hung up.
  if (output_.Stalled(Clock::now())) EndStalled();
  FlushQuietInput();
  CheckLimits();
}

bool ConnectionDevice::ReadInput() {
  char bytes[ReadSize];
  long count = ReadSome(settings_.input, bytes, sizeof bytes);
  if (count < 0 && errno == EINTR) return true;
  if (count < 0 && errno == EAGAIN) return false;
  if (count <= 0) {
    EndOfInput();  // end of input, or the connection was reset
    return false;
  }
  NoteInput();
  std::string_view arrived(bytes, static_cast<std::size_t>(count));
  if (!settings_.telnet) {
    TakeData(arrived);
    return true;
  }
  std::string data;
  std::string replies;
  marks_.Answered(telnet_.Feed(arrived, data, replies).marks, Clock::now());
  TakeAnswers(replies);
  if (std::optional<CallerWindowSize> window = telnet_.Window(); window) {
    windowReported_ = true;
    TakeWindow(*window);
  }
  TakeData(data);
  return true;
}

// Whatever the caller sent before it hung up is read and decoded; a key cut off at the
// end (a lone ESC) is complete as it stands, since nothing more can follow it.
void ConnectionDevice::EndOfInput() {
  if (inputEnded_) return;
  inputEnded_ = true;
  FlushInput();
}

// The output is gone (a reset, a broken pipe): what has arrived so far is still the
// caller's, and nothing after it will be.
void ConnectionDevice::TakeWhatArrived() {
  for (int reads = 0; reads < ReadsOnceOutputIsGone && !inputEnded_ && ReadInput(); ++reads) {
  }
  EndOfInput();
}

// The screens of a caller who has gone go nowhere, but the keys sent before the hang-up
// are acted on as typed: a caller (or a script) who sends a whole application and hangs
// up at once has it saved. Only the program's asking for one more key ends the call.
void ConnectionDevice::OutOfKeys() {
  if (OutputGone() && !inputEnded_) TakeWhatArrived();
  if (inputEnded_ && keys_.Empty()) HangUp();
}

void ConnectionDevice::TakeAnswers(const std::string& replies) {
  if (replies.empty()) return;
  if (!output_.WantsWrite()) answersWaiting_ = 0;
  if (answersWaiting_ + replies.size() > AnswersLimit) return;
  answersWaiting_ += replies.size();
  output_.Append(replies);
}

// A new window size is taken like a local resize: the notice when it is too small, the
// whole screen again when it has room.
void ConnectionDevice::TakeWindow(CallerWindowSize window) {
  if (window.rows == window_.rows && window.columns == window_.columns) return;
  window_ = window;
  Redraw();
}

// A pty that is the caller's terminal reports the caller's window, as long as telnet
// does not say otherwise.
void ConnectionDevice::TakeSignal(int signal) {
  if (signal != WindowSizeSignal || !terminal_ || windowReported_) return;
  TakeWindow(TerminalWindow(*terminal_).value_or(AssumedCallerWindow));
}

// The caller's bytes as keys.
void ConnectionDevice::TakeData(std::string_view data) {
  if (data.empty()) return;
  // Only keys keep the call alive, and a NUL is none (the telnet layer drops its own).
  if (data.find_first_not_of('\0') != std::string_view::npos) lastTyped_ = Clock::now();
  Decode(data);
}

void ConnectionDevice::CheckLimits() {
  Clock::time_point now = Clock::now();
  if (timeUp_ && now >= *timeUp_) EndCall(CallLimit::Time);
  if (settings_.idleLimit && now >= lastTyped_ + *settings_.idleLimit) EndCall(CallLimit::Idle);
}

// The screen as it stands is finished, the cursor goes below it, and one line says why
// the call ends; where the board takes the caller back, the line stands long enough to
// be read before the board's next screen.
void ConnectionDevice::EndCall(CallLimit limit) {
  closed_ = true;
  lastFrame_ = true;
  if (LargeEnough()) output_.DrawNewest();
  output_.Append(output_.GetPresenter().Leave(window_.rows) +
                 FarewellOf(limit, settings_.backToBoard) + "\r\n");
  Drain(FarewellGrace);
  if (settings_.backToBoard) LetTheLineBeRead();
  Restore();
  throw CallLimitReached{limit};
}

// Waits while the caller reads the last line; what the caller types meanwhile is read
// and dropped (it was meant for no screen of the door's), and a hang-up ends the wait.
void ConnectionDevice::LetTheLineBeRead() {
  Clock::time_point until = Clock::now() + FarewellReadable;
  while (!inputEnded_ && !OutputGone() && Clock::now() < until) {
    Watched in;
    in.input = settings_.input;
    try {
      if (!WaitFor(in, until, "showing the last line").input) continue;
    } catch (const std::system_error&) {
      return;
    }
    char dropped[ReadSize];
    long count = ReadSome(settings_.input, dropped, sizeof dropped);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) inputEnded_ = true;
  }
}

// A caller that has read nothing for the stall limit: what it has not begun to take is
// dropped, the frame it has begun stays whole, and the cursor goes below the screen behind
// it, as far as the line takes it now, before the call ends as a hang-up.
void ConnectionDevice::EndStalled() {
  output_.DiscardUnbegun();
  output_.Append(output_.GetPresenter().Park(window_.rows));
  output_.Send(PaceBudget());
  HangUp();
}

void ConnectionDevice::HangUp() {
  hungUp_ = true;
  closed_ = true;
  Restore();
  throw ProgramInterrupted{HangUpSignal};
}

// Whether the caller has taken what was sent before: bytes it has not would reach it
// long after newer frames were made (the kernel would hold frames older than the newest).
void ConnectionDevice::LookAtHeld() {
  held_ = NotYetTaken(settings_.output) > 0;
}

// What may go now: as much as the pace allows, and nothing while the caller had not
// taken what was sent before when last looked at. No new frame is made while the
// caller's client has not said it read the last one.
std::size_t ConnectionDevice::Budget() {
  return held_ ? 0 : PaceBudget();
}

// Behind a frame where the rule wants one.
std::string ConnectionDevice::MarkBehind(std::size_t frameBytes) {
  if (lastFrame_ || !marks_.MarkBehind(Clock::now(), frameBytes, TelnetLayer::MarkBytes)) {
    return {};
  }
  return telnet_.RequestMark();
}

// The line's rate in bits a second, asked only where the line is paced (so positive).
std::size_t ConnectionDevice::Baud() const {
  return static_cast<std::size_t>(settings_.baud);
}

// What the line's pace allows now.
std::size_t ConnectionDevice::PaceBudget() {
  return bucket_.Available(Clock::now());
}

// Writes what the line takes now and the budget allows; never waits. A line that is
// gone is noted, not thrown: the keys that came before its end still count.
void ConnectionDevice::Send() {
  if (hungUp_ || OutputGone() || !output_.WantsWrite()) return;
  LookAtHeld();
  std::size_t budget = Budget();
  if (budget > 0) bucket_.Spend(output_.Send(budget));
}

// Sends what waits, at the line's pace, waiting for the caller's line for `grace` at
// most, more by the time the bytes need at the line's rate; no grace: what the line
// takes at once. Keys that arrive meanwhile are not read. The last bytes of a call go
// behind whatever the caller has not taken yet.
void ConnectionDevice::Drain(std::chrono::seconds grace) {
  Clock::time_point until = Clock::now() + grace;
  if (bucket_.Limited() && grace > 0s) {
    until += std::chrono::seconds(output_.PendingBytes() * 10 / Baud() + 1);
  }
  if (std::size_t budget = PaceBudget(); budget > 0) bucket_.Spend(output_.Send(budget));
  while (output_.WantsWrite() && !output_.Lost() && Clock::now() < until) {
    if (std::size_t budget = PaceBudget(); budget > 0) bucket_.Spend(output_.Send(budget));
    if (!output_.WantsWrite() || output_.Lost()) return;
    bool paced = PaceBudget() == 0;
    Clock::time_point wake =
        paced ? std::min(until, bucket_.ReadyFor(FrameOutput::Unlimited)) : until;
    Watched out;
    out.output = settings_.output;
    out.send = !paced;
    try {
      if (WaitFor(out, wake, "sending the last bytes").outputGone) return;
    } catch (const std::system_error&) {
      return;
    }
  }
}

}  // namespace vrx
