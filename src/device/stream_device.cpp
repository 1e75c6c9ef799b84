// The byte half of the terminal and the connection: the decoder's quiet gap, the frames
// and the notice, the noted signals.
#include "device/stream_device.h"

#include <algorithm>

#include "console/program_end.h"
#include "platform/signal_numbers.h"
#include "platform/signal_table.h"

namespace vrx {

void StreamDevice::Present(const Screen& screen) {
  model_ = screen;
  presented_ = true;
  Show();
}

void StreamDevice::Show() {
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

void StreamDevice::Redraw() {
  Frames().GetPresenter().Invalidate();
  noticeShown_ = false;
  SiftAtNotice();
  Show();
}

// The decoder's own gap (a lone ESC, an unfinished paste), and never less than the
// device's gap for a lone ESC.
std::optional<StreamDevice::Clock::time_point> StreamDevice::QuietEnd() const {
  std::optional<std::chrono::milliseconds> gap = decoder_.PendingDeadline();
  if (!gap) return std::nullopt;
  return lastInput_.value_or(Clock::now()) + std::max(*gap, escapeGap_);
}

void StreamDevice::Decode(std::string_view bytes) {
  decoder_.Feed(bytes, decoded_);
  QueueDecoded();
}

void StreamDevice::FlushQuietInput() {
  std::optional<Clock::time_point> end = QuietEnd();
  if (!end || Clock::now() < *end) return;
  FlushInput();
}

void StreamDevice::FlushInput() {
  decoder_.Flush(decoded_);
  QueueDecoded();
}

// A key acted on at once may unwind or stop the program: the keys after it are taken
// from a list of their own.
void StreamDevice::QueueDecoded() {
  std::vector<Key> decoded;
  decoded.swap(decoded_);
  for (const Key& key : decoded) {
    if (!ActsAtOnce(key)) Queue(key);
  }
}

void StreamDevice::HandleSignals() {
  int interrupt = 0;
  for (std::vector<int> signals = TakeSignalsNoted(); !signals.empty();
       signals = TakeSignalsNoted()) {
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

}  // namespace vrx
