// The program on a console window whose cells are the PC's (the Windows console): the
// screen model goes out as the rectangles of cells that changed since the last one
// shown, the cursor by position, and keys come as the console reports them, mapped by
// virtual-key code and control-key state to the PC's keys. No quiet gap is needed: the
// console says which key it was. The waits, the key queue and its limit, and the
// small-window notice's rule are those of every device (waiting_device.h).
#pragma once

#include <optional>

#include "device/waiting_device.h"
#include "platform/console_window.h"

namespace vrx {

// The PC's key for a key the console reports; none for a key the PC reads as no key
// (the shift keys alone, Alt chords, which the program ignores as on the PC, a
// character code page 437 has no place for).
std::optional<Key> PcKeyOf(const ConsoleKey& key);

class ConsoleWindowDevice : public WaitingDevice {
 public:
  explicit ConsoleWindowDevice(ConsoleWindow& window);

  void Present(const Screen& screen) override;
  // The console put back as it was.
  void Close();

 private:
  bool LargeEnough() const override;
  // Waits until `until` (none: as long as it takes) and takes in what came. Ctrl+C
  // and the console's endings throw ProgramInterrupted.
  void Pump(std::optional<Clock::time_point> until) override;
  void Take(const ConsoleInput& input);
  void Show() override;
  void ShowNotice();

  ConsoleWindow& window_;
  ConsoleSize size_;
  Screen model_;
  bool presented_ = false;
  std::optional<Screen> shown_;  // what the window holds; none: unknown, drawn whole
  bool noticeShown_ = false;
};

}  // namespace vrx
