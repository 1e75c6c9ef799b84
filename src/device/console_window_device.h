// The program on a console window whose cells are the PC's (the Windows console): the
// screen model goes out as the rectangles of cells that changed since the last one
// shown, the cursor by position, and keys come as the console reports them, mapped by
// virtual-key code and control-key state to the PC's keys. No quiet gap is needed: the
// console says which key it was. While the window is smaller than 80×24 a notice
// stands in place of the screen, and keys but Esc are dropped, as on the terminal.
#pragma once

#include <chrono>
#include <optional>

#include "console/device.h"
#include "device/key_queue.h"
#include "platform/console_window.h"

namespace vrx {

// The PC's key for a key the console reports; none for a key the PC reads as no key
// (the shift keys alone, Alt chords, which the program ignores as on the PC, a
// character code page 437 has no place for).
std::optional<Key> PcKeyOf(const ConsoleKey& key);

class ConsoleWindowDevice : public Device {
 public:
  explicit ConsoleWindowDevice(ConsoleWindow& window);

  void Present(const Screen& screen) override;
  bool KeyWaiting() override;
  Key PollKey() override;
  Key WaitKey() override;
  void Pause(long count) override;
  void SetWaitingKeyLimit(std::optional<std::size_t> limit) override;

  // While the window is smaller than 80×24, shows the notice and waits for it to grow.
  // Returns false when Esc was typed to leave instead.
  bool WaitForRoom();
  // The console put back as it was.
  void Close();

 private:
  using Clock = std::chrono::steady_clock;

  bool LargeEnough() const;
  // Waits until `until` (none: as long as it takes) and takes in what came. Ctrl+C
  // and the console's endings throw ProgramInterrupted.
  void Pump(std::optional<Clock::time_point> until);
  void Take(const ConsoleInput& input);
  void Show();
  void ShowNotice();

  ConsoleWindow& window_;
  ConsoleSize size_;
  KeyQueue keys_;
  Screen model_;
  std::optional<Screen> shown_;  // what the window holds; none: unknown, drawn whole
  bool noticeShown_ = false;
};

}  // namespace vrx
