// The terminal device. Keys are decoded as they are read and wait in a queue; the
// newest model goes out whenever the terminal can take it, never holding up a key.
// Signals arrive as bytes in the signal pipe and are acted on inside the waits: an
// interrupt unwinds with ProgramInterrupted from there.
#include "terminal/posix/terminal_device.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "console/program_end.h"
#include "platform/descriptors.h"
#include "platform/output_queue.h"
#include "platform/signal_table.h"
#include "platform/wait.h"
#include "terminal/posix/terminfo.h"
#include "terminal/signals.h"
#include "terminal/terminal_restore.h"

namespace vrx {

namespace {

// A board that reads the door's output as code page 437 shows it on a BBS caller's
// terminal, whatever TERM its pty has (often none, "ansi" or "ansi-bbs"): the caps a
// caller's connection has fit it, and xterm's extras would show there as garbage.
TerminalCaps CapsOrRefuse(CellEncoding cells) {
  if (!IsTerminal(StandardInput) || !IsTerminal(StandardOutput)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  if (cells == CellEncoding::Cp437) return AnsiBbsCaps(cells);
  std::optional<TerminalCaps> caps = ReadTerminalCaps(StandardOutput);
  if (!caps) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("the terminal type \"") + (term ? term : "") +
                              "\" cannot place the cursor; a full-screen terminal is needed");
  }
  return *caps;
}

// A tty that cannot tell what it holds (a pty) says 0; a serial line is looked at again
// this often while it holds the next frame back.
constexpr std::chrono::milliseconds HeldOutputCheck{25};
// A run that a signal ends still reads the answers to its marks this long, so that
// they do not reach the shell.
constexpr std::chrono::milliseconds HurriedMarkWait{100};

// The bytes written to a tty that it has not sent on yet.
std::size_t NotYetSent(int fd) {
  return TerminalOutputQueue(fd).value_or(0);
}

}  // namespace

TerminalWriter::TerminalWriter(int fd) : fd_(fd) {
  int own = OpenOwnTerminalWriter(fd);
  if (own < 0) return;
  fd_ = own;
  own_ = true;
}

TerminalWriter::~TerminalWriter() {
  if (own_) CloseDescriptor(fd_);
}

TerminalDevice::TerminalDevice(CellEncoding cells)
    : cells_(cells), caps_(CapsOrRefuse(cells)), frames_(writer_.Fd(), caps_) {
  std::optional<TerminalSettings> settings = ReadTerminalSettings(keyboard_);
  if (!settings) throw TerminalUnavailable("cannot read the terminal's settings");
  original_ = *settings;
  if (!InstallSignalHandlers()) {
    throw TerminalUnavailable(std::string("cannot make the signal pipe: ") + std::strerror(errno));
  }
  WaitUntilForeground();
  // The settings as the foreground job finds them.
  if (std::optional<TerminalSettings> now = ReadTerminalSettings(keyboard_); now) original_ = *now;
  decoder_ = KeyDecoder(original_.EraseCharacter(), cells_);
  ArmTerminalRestore(
      keyboard_, original_, output_,
      caps_.resetAttributes + caps_.showCursor + caps_.resetCursorShape + caps_.pasteOff);
  if (!EnterRawMode()) {
    int error = errno;
    DisarmTerminalRestore();  // nothing was changed, so nothing is put back
    UninstallSignalHandlers();
    throw TerminalUnavailable(std::string("cannot put the terminal into raw mode: ") +
                              std::strerror(error));
  }
  ReadSize();
  frames_.FollowFramesWith([this](std::size_t bytes) { return MarkBehind(bytes); });
  frames_.HoldFramesWhile([this] { return marks_.Holds(Clock::now()); });
  frames_.CutFramesTo([this] { return marks_.Room(Clock::now()); });
  // A terminal asked nothing gives no mark, and the kernel's queue is all there is.
  if (!caps_.statusRequest.empty()) {
    Write(caps_.statusRequest + caps_.statusRequest);
    marks_.ProbeSent(Clock::now(), caps_.pasteOn.size() + 2 * caps_.statusRequest.size());
  }
}

TerminalDevice::~TerminalDevice() {
  Close();
}

// Armed first: a signal between the two finds the way back already laid.
bool TerminalDevice::EnterRawMode() {
  RearmTerminalRestore(original_);
  TerminalSettings raw = original_.Raw();
  bool set = false;
  while (!(set = ApplyTerminalSettings(keyboard_, raw)) && errno == EINTR && !EndingSignalNoted()) {
  }
  if (!set) return false;
  Write(caps_.pasteOn);
  return true;
}

bool TerminalDevice::InForeground() const {
  // A terminal that is not our controlling one has no foreground to wait for.
  return vrx::InForeground(keyboard_);
}

// A job in the background may not touch the terminal: it stops, as the terminal would
// stop it, until it is continued in the foreground. An ending signal that came while
// it was away ends it there, the terminal left as the shell has it.
void TerminalDevice::WaitUntilForeground() {
  for (;;) {
    if (int signal = EndingSignalNoted(); signal != 0) throw ProgramInterrupted{signal};
    if (InForeground()) break;
    away_ = true;
    StopAsTerminalStop();
  }
  away_ = false;
}

void TerminalDevice::ReadSize() {
  if (std::optional<WindowSize> size = ReadWindowSize(output_); size) {
    rows_ = size->rows;
    columns_ = size->columns;
  }
}

bool TerminalDevice::LargeEnough() const {
  return rows_ >= NeededTerminalRows && columns_ >= NeededTerminalColumns;
}

void TerminalDevice::Close() {
  if (closed_) return;
  closed_ = true;
  if (away_) {
    DisarmTerminalRestore();
  } else {
    SendRest();
    RestoreTerminalAfter(Overtaken() ? Abandon() : LastScreen());
  }
  UninstallSignalHandlers();
}

// A run that ends by a signal or a stall waits for nothing: bytes still waiting then
// mean a terminal that is not keeping up, or not reading at all.
bool TerminalDevice::Overtaken() const {
  return (outputStalled_ || EndingSignalNoted() != 0) && frames_.WantsWrite() && !frames_.Lost();
}

// What the terminal has not read is thrown away, here and in the terminal's queue, so
// that the last bytes it reads are the restore's, however long it takes to read again.
// The queue may have been cut inside a sequence or a character: CAN ends a sequence, and
// any byte ends a character. Then the colours go and the cursor goes to the last row.
std::string TerminalDevice::Abandon() {
  DiscardTerminalOutput(writer_.Fd());
  frames_.DiscardAll();
  ReadSize();
  std::string lastRow =
      caps_.cursorAddress ? caps_.cursorAddress(rows_, 1) : "\x1b[" + std::to_string(rows_) + ";1H";
  return "\x18" + caps_.resetAttributes + lastRow + "\r\n";
}

// The program's screen stands at the end, never the size notice: the size is read
// afresh (a resize may not have been handled yet) and the model drawn again over the
// notice; a window still too small is cleared instead. Then the cursor goes below it.
std::string TerminalDevice::LastScreen() {
  if (frames_.Lost() || (!presented_ && !noticeShown_)) return {};
  ReadSize();
  std::string bytes;
  if (!LargeEnough()) return caps_.clearScreen;
  Presenter& presenter = frames_.GetPresenter();
  if (noticeShown_) presenter.Invalidate();
  if (presented_) bytes = presenter.Frame(model_);
  return bytes + presenter.Park(rows_, true);  // the undo bytes reset the colours
}

void TerminalDevice::Pump(std::optional<Clock::time_point> until) {
  if (std::optional<Clock::time_point> quiet = QuietEnd(); quiet) {
    until = until ? std::min(*until, *quiet) : *quiet;
  }
  if (std::optional<Clock::time_point> waiting = frames_.WaitingSince(); waiting) {
    Clock::time_point stall = *waiting + OutputStallLimit;
    until = until ? std::min(*until, stall) : stall;
  }
  // The output is watched only while bytes wait for it and may go: a hung-up terminal
  // reports POLLHUP on it for ever. Held bytes go once the terminal answers the mark,
  // which comes as input, or the tty has sent what it held.
  if (frames_.WantsWrite() && !frames_.FrameHeld()) LookAtQueue();
  bool writable = frames_.WantsWrite() && !frames_.FrameHeld() && Budget() > 0;
  std::optional<Clock::time_point> wake;
  if (frames_.WantsWrite() && !writable) wake = marks_.WakeAt(Clock::now());
  // A pty wakes a writer that its full queue held only once its reader has taken nearly
  // all of it: the write is tried again as often as a serial line's queue is looked at.
  if (heldByQueue_ || (writable && frames_.Blocked())) wake = Clock::now() + HeldOutputCheck;
  if (wake) until = until ? std::min(*until, *wake) : *wake;
  Watched watched{keyboard_, SignalPipeFd(), writable ? writer_.Fd() : -1, writable};
  Woken woken = WaitFor(watched, until, "waiting for a key");
  if (woken.wake) HandleSignals();
  // A keyboard that hung up or went away reads as such, instead of waking the wait forever.
  if (woken.input) ReadInput();
  if (frames_.WantsWrite()) SendNow();
  FlushQuietInput();
  if (frames_.Stalled(Clock::now())) {
    outputStalled_ = true;  // nobody reads the terminal: end as if it had hung up
    throw ProgramInterrupted{SIGHUP};
  }
}

void TerminalDevice::ReadInput() {
  char bytes[4096];
  long count = ReadSome(keyboard_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input on a terminal in raw mode means it hung up.
  if (count <= 0) throw ProgramInterrupted{SIGHUP};
  NoteInput();
  Decode(std::string_view(bytes, static_cast<std::size_t>(count)));
}

void TerminalDevice::LookAtQueue() {
  heldByQueue_ = NotYetSent(writer_.Fd()) > 0;
}

// A terminal that answers no status request still shows that it is behind when a write
// would block: the kernel's queue (20 KB on a Linux pty) is full of frames it has not
// read. Nothing more goes until it reads again; then what the kernel still holds of them
// is thrown away (a pty's reader keeps up to 4 KB of its own) and the newest screen
// follows whole, behind a CAN that ends whatever sequence the cut left open, and the
// paste mode set again.
void TerminalDevice::SendNow() {
  LookAtQueue();
  bool blocked = frames_.Blocked();
  std::size_t sent = frames_.Send(Budget());
  if (!blocked || sent == 0 || marks_.Trusted() || EndingSignalNoted() != 0) return;
  DiscardTerminalOutput(writer_.Fd());
  frames_.DiscardAll();
  frames_.Append("\x18" + caps_.pasteOn);
  Redraw();
}

// Behind a frame where the rule wants one; none behind the last frames of a run.
std::string TerminalDevice::MarkBehind(std::size_t frameBytes) {
  if (!marking_ || !marks_.MarkBehind(Clock::now(), frameBytes, caps_.statusRequest.size()))
    return {};
  return caps_.statusRequest;
}

void TerminalDevice::AwaitMarks(std::chrono::milliseconds limit) {
  if (!marks_.Trusted()) return;  // a terminal that has not answered may never
  Clock::time_point end = Clock::now() + limit;
  while (marks_.Outstanding() > 0 && Clock::now() < end) {
    Watched watched;
    watched.input = keyboard_;
    try {
      if (!WaitFor(watched, end, "waiting for the terminal's answers").input) return;
    } catch (const std::system_error&) {
      return;
    }
    char bytes[4096];
    long count = ReadSome(keyboard_, bytes, sizeof bytes);
    if (count <= 0) return;
    std::vector<Key> keys;
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), keys);
    for (const Key& key : keys) {
      if (key == TerminalAnswered) marks_.Answered(1, Clock::now());
      if (key != TerminalAnswered) keys_.Push(key);
    }
  }
}

bool TerminalDevice::ActsAtOnce(const Key& key) {
  if (key == TerminalAnswered) {
    marks_.Answered(1, Clock::now());
    return true;
  }
  if (IsSignalCharacter(key, TerminalSettings::SignalKey::Interrupt)) {
    throw ProgramInterrupted{SIGINT};
  }
  if (IsSignalCharacter(key, TerminalSettings::SignalKey::Quit)) {
    RaiseSignal(SIGQUIT);  // the dying handler puts the terminal back first
    return true;
  }
  if (!IsSignalCharacter(key, TerminalSettings::SignalKey::Suspend)) return false;
  Suspend();
  return true;
}

bool TerminalDevice::IsSignalCharacter(const Key& key, TerminalSettings::SignalKey which) const {
  std::optional<char> c = original_.SignalCharacter(which);
  return c && key == CharKey(*c);
}

void TerminalDevice::TakeSignal(int signal) {
  switch (signal) {
    case SIGWINCH:
      ReadSize();
      Redraw();
      break;
    case SIGTSTP:
      Suspend();
      break;
    case SIGCONT:
      // A stop from outside (SIGSTOP); our own stops resume by themselves.
      WaitUntilForeground();
      Resume();
      break;
    default:
      break;
  }
}

void TerminalDevice::Suspend() {
  SendRest();
  bool park = (presented_ || noticeShown_) && !frames_.Lost();
  RestoreTerminalAfter(park ? frames_.GetPresenter().Park(rows_, true) : std::string());
  away_ = true;
  StopAsTerminalStop();
  WaitUntilForeground();
  Resume();
}

// The settings the user has now are the ones to put back at the end (a stty while
// suspended); after a stop from outside they are still our raw ones, and the old stay.
void TerminalDevice::Resume() {
  marking_ = true;
  std::optional<TerminalSettings> now = ReadTerminalSettings(keyboard_);
  if (now && !now->SameAs(original_.Raw())) original_ = *now;
  // A terminal that refuses raw mode now stays as the shell left it; the run goes on.
  EnterRawMode();
  ReadSize();
  Redraw();
}

// Nothing more is written once an ending signal is noted: the run is over, and Close
// puts the terminal back within its time limit.
void TerminalDevice::Write(std::string_view bytes) {
  if (EndingSignalNoted() != 0) return;
  frames_.Append(bytes);
  frames_.Send();
}

// The newest model and what is pending go out as far as the terminal takes them; the
// restore then adds the park. A run that ends by a signal or a stall waits for nothing,
// and a terminal that did not take it all has lost track of what it shows.
void TerminalDevice::SendRest() {
  marking_ = false;
  frames_.DrawNewest();
  bool hurried = outputStalled_ || EndingSignalNoted() != 0;
  frames_.Drain(hurried ? std::chrono::milliseconds(0) : ClosingDrainLimit);
  if (frames_.WantsWrite()) return frames_.GetPresenter().Invalidate();
  AwaitMarks(hurried ? HurriedMarkWait : ClosingDrainLimit);
}

}  // namespace vrx
