// What the local terminal and a caller's connection share in how the program waits on
// them: keys are decoded as they arrive and wait in a bounded queue that the device's own
// Pump fills, a pause sleeps in Pump until its wall-clock end, the newest model is kept
// and shown, or the notice in its place while the window is too small, and the noted
// signals are taken in one loop.
//
// The small-window notice: while it stands, keys are dropped (nobody types blind into a
// screen they cannot see), but for Esc, which is handed over at once, so that the screen
// underneath does with it what it always does: at start-up and at the menu it leaves, in
// a field it clears and ends, and on the information screen and at the save question it
// is ignored, as there. Keys that wait when the window turns too small are dropped too.
// The end of a paste whose start was handed over still comes, so that a stage dropping
// the paste finds its end.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "console/device.h"
#include "terminal/cp437_typing.h"
#include "terminal/frame_output.h"
#include "terminal/key_decoder.h"
#include "terminal/key_queue.h"
#include "terminal/terminal_caps.h"

namespace vrx {

// One pause count lasts this long: Pause(5000), the animation step, is 50 ms.
inline constexpr std::chrono::microseconds PauseCountLength{10};
// The most keys that wait to be read; what comes beyond is dropped, so that a flood of
// typed or pasted bytes cannot outgrow the program's memory or bury an Esc.
inline constexpr std::size_t KeyQueueCapacity = 4096;

class WaitingDevice : public Device {
 public:
  bool KeyWaiting() override;
  Key PollKey() override;
  Key WaitKey() override;
  void Pause(long count) override;
  void Present(const Screen& screen) override;
  void SetWaitingKeyLimit(std::optional<std::size_t> limit) override {
    keys_.SetCapacity(limit.value_or(KeyQueueCapacity));
  }

  // While the window is smaller than 80×24, shows the notice and waits for it to grow.
  // Returns false when Esc was typed to leave instead.
  bool WaitForRoom();

 protected:
  using Clock = std::chrono::steady_clock;

  // escapeGap: the least silence after which a lone ESC is Esc. A caller's bytes cross a
  // network and may come apart; the local terminal's come whole, and the decoder's own
  // gap is enough there.
  explicit WaitingDevice(std::chrono::milliseconds escapeGap = std::chrono::milliseconds(0))
      : escapeGap_(escapeGap) {}

  // Waits for input, a signal or `until` (none: as long as it takes), handles what
  // came and queues the keys.
  virtual void Pump(std::optional<Clock::time_point> until) = 0;
  // The window holds the whole screen.
  virtual bool LargeEnough() const = 0;
  // The output the screens and the notice go through, and the columns of the window.
  virtual FrameOutput& Frames() = 0;
  virtual int WindowColumns() const = 0;
  // Sends what the output takes now; never waits.
  virtual void SendNow() = 0;
  // A decoded key that acts at once instead of being queued (the terminal's own signal
  // characters); false for a key to queue.
  virtual bool ActsAtOnce(const Key&) { return false; }
  // A noted signal other than the ending ones; the ending ones (interrupt, terminate,
  // hang-up) end the run once all noted are taken.
  virtual void TakeSignal(int) {}
  // The program asks for a key and none waits. A device whose input has ended takes
  // what is left to read, and ends the run when that is no key either; until then the
  // keys that came before the end are the program's, as typed.
  virtual void OutOfKeys() {}

  // The newest model, or the notice in its place while the window is too small, goes to
  // the output and out as far as it takes it.
  void Show();
  // The window changed size: what it shows is drawn again whole.
  void Redraw();
  // When the quiet gap after the last input ends; none when no key waits for it.
  std::optional<Clock::time_point> QuietEnd() const;
  // Bytes arrived (a lone ESC then waits for the quiet gap from now).
  void NoteInput() { lastInput_ = Clock::now(); }
  // Decodes the bytes, UTF-8, and queues the keys.
  void Decode(std::string_view bytes);
  // Decodes the bytes a terminal of that encoding types, and queues the keys.
  void DecodeTyped(std::string_view bytes, CellEncoding encoding);
  // The quiet gap has passed: what the decoder holds is complete as it stands.
  void FlushQuietInput();
  // No more input will come: what the decoder holds is complete now.
  void FlushInput();
  void HandleSignals();

  KeyDecoder decoder_;
  KeyQueue keys_{KeyQueueCapacity};
  Screen model_;
  bool presented_ = false;
  bool noticeShown_ = false;

 private:
  void QueueDecoded();
  // Whether a key is kept while the notice stands.
  bool KeptAtNotice(const Key& key) const;
  // While the window is too small, drops what may not wait.
  void SiftAtNotice();
  Key Take();

  std::chrono::milliseconds escapeGap_;
  std::vector<Key> decoded_;
  Cp437Typing typing_;  // a CP437 terminal's bytes, or a UTF-8 one's, made UTF-8
  std::optional<Clock::time_point> lastInput_;
  bool pasteOpen_ = false;  // the program was handed the start of a paste, not its end
};

}  // namespace vrx
