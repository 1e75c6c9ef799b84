// What the local terminal and a caller's connection share beyond the waiting rules:
// both speak bytes. Keys are decoded from the bytes as they arrive, a lone ESC waiting
// for the quiet gap; the newest model goes out as ANSI frames through a FrameOutput,
// the notice in its place while the window is too small; and the noted signals are
// taken in one loop.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "device/frame_output.h"
#include "device/key_decoder.h"
#include "device/terminal_caps.h"
#include "device/waiting_device.h"

namespace vrx {

class StreamDevice : public WaitingDevice {
 public:
  void Present(const Screen& screen) override;

 protected:
  // escapeGap: the least silence after which a lone ESC is Esc. A caller's bytes cross a
  // network and may come apart; the local terminal's come whole, and the decoder's own
  // gap is enough there.
  explicit StreamDevice(std::chrono::milliseconds escapeGap = std::chrono::milliseconds(0))
      : escapeGap_(escapeGap) {}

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

  void Show() override;
  // The window changed size: what it shows is drawn again whole.
  void Redraw();
  // When the quiet gap after the last input ends; none when no key waits for it.
  std::optional<Clock::time_point> QuietEnd() const;
  // Bytes arrived (a lone ESC then waits for the quiet gap from now).
  void NoteInput() { lastInput_ = Clock::now(); }
  // Decodes the bytes and queues the keys.
  void Decode(std::string_view bytes);
  // The quiet gap has passed: what the decoder holds is complete as it stands.
  void FlushQuietInput();
  // No more input will come: what the decoder holds is complete now.
  void FlushInput();
  void HandleSignals();

  KeyDecoder decoder_;
  Screen model_;
  bool presented_ = false;
  bool noticeShown_ = false;

 private:
  void QueueDecoded();

  std::chrono::milliseconds escapeGap_;
  std::vector<Key> decoded_;
  std::optional<Clock::time_point> lastInput_;
};

}  // namespace vrx
