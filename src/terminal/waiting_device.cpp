// The waits both devices share, and the one rule of the small-window notice.
#include "terminal/waiting_device.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "console/cp437.h"
#include "console/program_end.h"
#include "platform/signal_numbers.h"
#include "platform/wait.h"
#include "terminal/signals.h"

namespace vrx {

bool WaitingDevice::KeyWaiting() {
  Pump(Clock::now());
  SiftAtNotice();
  if (keys_.Empty()) OutOfKeys();
  return !keys_.Empty();
}

Key WaitingDevice::PollKey() {
  if (keys_.Empty()) Pump(Clock::now());
  SiftAtNotice();
  if (keys_.Empty()) OutOfKeys();
  if (keys_.Empty()) return {};
  return Take();
}

Key WaitingDevice::WaitKey() {
  for (SiftAtNotice(); keys_.Empty(); SiftAtNotice()) {
    OutOfKeys();
    if (keys_.Empty()) Pump(std::nullopt);
  }
  return Take();
}

void WaitingDevice::Pause(long count) {
  Clock::time_point end = Clock::now() + count * PauseCountLength;
  do {
    Pump(end);
  } while (Clock::now() < end);
}

void WaitingDevice::Present(const Screen& screen) {
  model_ = screen;
  presented_ = true;
  Show();
}

// At start-up nothing has been handed over yet, so only an Esc can wait at the notice.
bool WaitingDevice::WaitForRoom() {
  Show();
  while (!LargeEnough()) {
    OutOfKeys();  // only a window report could end the notice
    if (keys_.Empty() && !LargeEnough()) Pump(std::nullopt);
    SiftAtNotice();
    if (!keys_.Empty()) return false;
  }
  return true;
}

void WaitingDevice::Show() {
  FrameOutput& frames = Frames();
  if (LargeEnough()) {
    if (presented_) frames.Show(model_, 0);
    noticeShown_ = false;
  } else {
    frames.Withdraw();
    if (!noticeShown_) frames.Append(frames.GetPresenter().SizeNotice(WindowColumns()));
    noticeShown_ = true;
  }
  SendNow();
}

void WaitingDevice::Redraw() {
  Frames().GetPresenter().Invalidate();
  noticeShown_ = false;
  SiftAtNotice();
  Show();
}

// The decoder's own gap (a lone ESC, an unfinished paste), and never less than the
// device's gap for a lone ESC.
std::optional<WaitingDevice::Clock::time_point> WaitingDevice::QuietEnd() const {
  std::optional<std::chrono::milliseconds> gap = decoder_.PendingDeadline();
  if (!gap && typing_.Holding()) gap = EscapeQuietGap;  // the rest of a UTF-8 character
  if (!gap) return std::nullopt;
  return lastInput_.value_or(Clock::now()) + std::max(*gap, escapeGap_);
}

void WaitingDevice::Decode(std::string_view bytes) {
  decoder_.Feed(bytes, decoded_);
  QueueDecoded();
}

// A code page 437 terminal sends its own bytes above 127, or UTF-8 where the caller's
// terminal is a UTF-8 one; the decoder reads UTF-8 (cp437_typing.h).
void WaitingDevice::DecodeTyped(std::string_view bytes, CellEncoding encoding) {
  if (encoding == CellEncoding::Utf8) return Decode(bytes);
  Decode(typing_.Feed(bytes));
}

void WaitingDevice::FlushQuietInput() {
  std::optional<Clock::time_point> end = QuietEnd();
  if (!end || Clock::now() < *end) return;
  FlushInput();
}

void WaitingDevice::FlushInput() {
  decoder_.Feed(typing_.Flush(), decoded_);
  decoder_.Flush(decoded_);
  QueueDecoded();
}

// A key acted on at once may unwind or stop the program: the keys after it are taken
// from a list of their own.
void WaitingDevice::QueueDecoded() {
  std::vector<Key> decoded;
  decoded.swap(decoded_);
  for (const Key& key : decoded) {
    if (ActsAtOnce(key)) continue;
    if (LargeEnough() || KeptAtNotice(key)) keys_.Push(key);
  }
}

void WaitingDevice::HandleSignals() {
  int interrupt = 0;
  for (std::vector<int> signals = TakeNotedSignals(); !signals.empty();
       signals = TakeNotedSignals()) {
    for (int signal : signals) {
      if (signal == InterruptSignal || signal == TerminateSignal || signal == HangUpSignal) {
        if (interrupt == 0) interrupt = signal;
      } else {
        TakeSignal(signal);
      }
    }
  }
  if (interrupt != 0) throw ProgramInterrupted{interrupt};
}

bool WaitingDevice::KeptAtNotice(const Key& key) const {
  return key == CharKey(Escape) || (key == PasteEnds && pasteOpen_);
}

void WaitingDevice::SiftAtNotice() {
  if (LargeEnough() || keys_.Empty()) return;
  std::vector<Key> kept;
  while (!keys_.Empty()) {
    Key key = keys_.Pop();
    if (KeptAtNotice(key)) kept.push_back(key);
  }
  for (const Key& key : kept) keys_.Push(key);
}

Key WaitingDevice::Take() {
  Key key = keys_.Pop();
  if (key == PasteBegins) pasteOpen_ = true;
  if (key == PasteEnds) pasteOpen_ = false;
  return key;
}

}  // namespace vrx
