// The waits every device shares, and the one rule of the small-window notice.
#include "device/waiting_device.h"

#include <vector>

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

void WaitingDevice::Queue(const Key& key) {
  if (LargeEnough() || KeptAtNotice(key)) keys_.Push(key);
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
