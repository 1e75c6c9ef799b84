// The terminal device. Keys are decoded as they are read and wait in a queue; the
// model is drawn at each wait. Signals arrive as bytes in the signal pipe and are
// acted on inside the waits: an interrupt unwinds with ProgramInterrupted from there.
#include "terminal/terminal_device.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "console/program_end.h"
#include "terminal/signals.h"
#include "terminal/terminal_restore.h"

namespace vrx {

namespace {

// One pause count lasts this long: Pause(5000), the animation step, is 50 ms.
constexpr std::chrono::microseconds PauseCountLength{10};

TerminalCaps CapsOrRefuse() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  std::optional<TerminalCaps> caps = ReadTerminalCaps(STDOUT_FILENO);
  if (!caps) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("the terminal type \"") + (term ? term : "") +
                              "\" cannot place the cursor; a full-screen terminal is needed");
  }
  return *caps;
}

termios RawFrom(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
  raw.c_oflag &= ~OPOST;
  // No ISIG: the terminal's interrupt, suspend and quit characters come through the
  // key decoder, so that a paste holding one of them cannot end the program.
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

timespec ToTimespec(std::chrono::nanoseconds duration) {
  duration = std::max(duration, std::chrono::nanoseconds::zero());
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((duration - seconds).count())};
}

}  // namespace

TerminalDevice::TerminalDevice() : caps_(CapsOrRefuse()), presenter_(caps_) {
  if (tcgetattr(keyboard_, &original_) != 0) {
    throw TerminalUnavailable("cannot read the terminal's settings");
  }
  decoder_ = KeyDecoder(static_cast<char>(original_.c_cc[VERASE]));
  if (!InstallSignalHandlers()) {
    throw TerminalUnavailable(std::string("cannot make the signal pipe: ") + std::strerror(errno));
  }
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
}

TerminalDevice::~TerminalDevice() {
  Close();
}

bool TerminalDevice::EnterRawMode() {
  termios raw = RawFrom(original_);
  int set = 0;
  while ((set = tcsetattr(keyboard_, TCSANOW, &raw)) < 0 && errno == EINTR) {
  }
  if (set < 0) return false;
  RearmTerminalRestore();
  Write(caps_.pasteOn);
  return true;
}

void TerminalDevice::ReadSize() {
  winsize size{};
  if (ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
}

bool TerminalDevice::LargeEnough() const {
  return rows_ >= NeededTerminalRows && columns_ >= NeededTerminalColumns;
}

bool TerminalDevice::WaitForRoom() {
  Show();
  while (!LargeEnough()) {
    Pump(std::nullopt);
    for (; !keys_.empty(); keys_.pop_front()) {
      if (keys_.front() == CharKey(Escape)) return false;
    }
  }
  keys_.clear();  // typed at the notice, not at the program
  return true;
}

void TerminalDevice::Present(const Screen& screen) {
  model_ = screen;
  presented_ = true;
  Show();
}

// While the notice stands in place of the screen, keys wait in the queue: nobody
// types blind into a screen they cannot see.
Key TerminalDevice::PollKey() {
  Pump(Clock::now());
  if (keys_.empty() || !LargeEnough()) return {};
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

Key TerminalDevice::WaitKey() {
  while (keys_.empty() || !LargeEnough()) Pump(std::nullopt);
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalDevice::Pause(long count) {
  Clock::time_point end = Clock::now() + count * PauseCountLength;
  do {
    Pump(end);
  } while (Clock::now() < end);
}

void TerminalDevice::Close() {
  if (closed_) return;
  closed_ = true;
  if (presented_ || noticeShown_) Write(presenter_.Park(rows_));
  RestoreTerminal();
  UninstallSignalHandlers();
}

void TerminalDevice::Pump(std::optional<Clock::time_point> until) {
  if (std::optional<std::chrono::milliseconds> gap = decoder_.PendingDeadline(); gap) {
    Clock::time_point quiet = lastInput_.value_or(Clock::now()) + *gap;
    until = until ? std::min(*until, quiet) : quiet;
  }
  timespec timeout{};
  if (until) timeout = ToTimespec(*until - Clock::now());
  pollfd fds[2] = {{keyboard_, POLLIN, 0}, {SignalPipeFd(), POLLIN, 0}};
  int ready = ppoll(fds, 2, until ? &timeout : nullptr, nullptr);
  if (ready < 0 && errno != EINTR) {
    throw std::system_error(errno, std::generic_category(), "waiting for a key");
  }
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) HandleSignals();
  // A keyboard that hung up or went away reads as such, instead of waking poll forever.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) ReadInput();
  FlushQuietInput();
}

void TerminalDevice::ReadInput() {
  char bytes[4096];
  ssize_t count = read(keyboard_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input on a terminal in raw mode means it hung up.
  if (count <= 0) throw ProgramInterrupted{SIGHUP};
  lastInput_ = Clock::now();
  decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), decoded_);
  QueueDecoded();
}

void TerminalDevice::FlushQuietInput() {
  std::optional<std::chrono::milliseconds> gap = decoder_.PendingDeadline();
  if (!gap || Clock::now() < lastInput_.value_or(Clock::now()) + *gap) return;
  decoder_.Flush(decoded_);
  QueueDecoded();
}

// The terminal's own signal characters act at once, as the terminal would make them
// act; keys typed before them are kept.
void TerminalDevice::QueueDecoded() {
  std::vector<Key> decoded;
  decoded.swap(decoded_);
  for (const Key& key : decoded) {
    if (IsSignalCharacter(key, VINTR)) throw ProgramInterrupted{SIGINT};
    if (IsSignalCharacter(key, VQUIT)) {
      raise(SIGQUIT);  // the crash handler puts the terminal back first
    } else if (IsSignalCharacter(key, VSUSP)) {
      Suspend();
    } else {
      keys_.push_back(key);
    }
  }
}

bool TerminalDevice::IsSignalCharacter(const Key& key, int which) const {
  auto c = static_cast<char>(original_.c_cc[which]);
  return c != _POSIX_VDISABLE && key == CharKey(c);
}

void TerminalDevice::HandleSignals() {
  int interrupt = 0;
  for (std::vector<int> signals = TakeNotedSignals(); !signals.empty();
       signals = TakeNotedSignals()) {
    for (int signal : signals) {
      switch (signal) {
        case SIGWINCH:
          ReadSize();
          presenter_.Invalidate();
          noticeShown_ = false;
          Show();
          break;
        case SIGTSTP:
          Suspend();
          break;
        case SIGCONT:
          // A stop from outside (SIGSTOP); our own stops resume by themselves.
          Resume();
          break;
        default:
          if (interrupt == 0) interrupt = signal;
          break;
      }
    }
  }
  if (interrupt != 0) throw ProgramInterrupted{interrupt};
}

void TerminalDevice::Suspend() {
  if (presented_ || noticeShown_) Write(presenter_.Park(rows_));
  RestoreTerminal();
  StopAsTerminalStop();
  Resume();
}

void TerminalDevice::Resume() {
  // A terminal that refuses raw mode now stays as the shell left it; the run goes on.
  EnterRawMode();
  ReadSize();
  presenter_.Invalidate();
  noticeShown_ = false;
  Show();
}

void TerminalDevice::Show() {
  if (!LargeEnough()) {
    if (!noticeShown_) Write(presenter_.SizeNotice(columns_));
    noticeShown_ = true;
    return;
  }
  if (!presented_) return;  // the first frame comes with the first wait
  Write(presenter_.Frame(model_));
  noticeShown_ = false;
}

void TerminalDevice::Write(std::string_view bytes) {
  while (!bytes.empty() && !outputLost_) {
    ssize_t written = write(output_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd out{output_, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    if (written <= 0) {
      outputLost_ = true;  // the terminal is gone; the hang-up ends the run
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace vrx
