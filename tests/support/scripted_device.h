// A device for tests: keys are given in advance (typed ahead) or released once a
// chosen number of pauses has passed; pauses are recorded, never slept; every
// presented screen can be inspected. A key is waiting when it is released, so keys
// typed ahead are read without a frame between them, as on the terminal. A key is
// typed when it is released: one released at a pause while the waiting-key limit's
// number of keys wait is dropped.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "console/device.h"

namespace vrx {

// Thrown when the program waits for a key the script does not hold, or pauses more
// often than the script allows. Not a std::exception, so the error trap lets it pass
// and the test sees it.
struct ScriptExhausted {
  Screen screen;
};

class ScriptedDevice : public Device {
 public:
  // Queues keys as typed: every byte is one key, except that a zero byte and the byte
  // after it form one extended key.
  void Type(std::string_view keys);
  void TypeKey(const Key& key);
  // Queues a key that becomes readable once `pauses` pauses have been recorded.
  void TypeAfterPause(int pauses, const Key& key);
  // Queues a key typed only once the screen of the read that wants it stands, as a
  // person types who waits for the screen: that read finds no key waiting and
  // presents; the key is there right after.
  void TypeAfterFrame(const Key& key);
  // Keeps every presented screen from now on (a long run keeps many).
  void KeepFrames() { keepFrames_ = true; }

  // Stops a run that pauses more often than this (a loop that never ends).
  void SetPauseLimit(std::size_t limit) { pauseLimit_ = limit; }

  void Present(const Screen& screen) override;
  bool KeyWaiting() override;
  Key PollKey() override;
  Key WaitKey() override;
  void Pause(long count) override;
  void SetWaitingKeyLimit(std::optional<std::size_t> limit) override { limit_ = limit; }

  std::optional<std::size_t> WaitingKeyLimit() const { return limit_; }
  std::size_t KeysDropped() const { return dropped_; }
  const std::vector<long>& Pauses() const { return pauses_; }
  // The screen as presented at each pause, in order.
  const std::vector<Screen>& ScreensAtPauses() const { return screensAtPauses_; }
  const Screen& LastPresented() const { return lastPresented_; }
  int PresentCount() const { return presentCount_; }
  const std::vector<Screen>& Frames() const { return frames_; }
  int KeyReads() const { return keyReads_; }
  std::size_t KeysLeft() const { return queue_.size(); }

 private:
  struct ScriptedKey {
    Key key;
    std::size_t afterPauses;
    bool afterFrame = false;
    bool asked = false;  // a read has found it not yet typed
  };
  bool KeyReady() const;
  Key Take();
  void DropOverLimit();

  std::deque<ScriptedKey> queue_;
  std::vector<long> pauses_;
  std::vector<Screen> screensAtPauses_;
  Screen lastPresented_;
  int presentCount_ = 0;
  bool keepFrames_ = false;
  std::vector<Screen> frames_;
  int keyReads_ = 0;
  std::size_t pauseLimit_ = 20000;
  std::optional<std::size_t> limit_;
  std::size_t dropped_ = 0;
  bool pasteOpen_ = false;  // the last paste mark taken began a paste
};

// Extended keys for scripts.
inline const Key KeyUp = ExtendedKey(ScanUp);
inline const Key KeyDown = ExtendedKey(ScanDown);
inline const Key KeyLeft = ExtendedKey(ScanLeft);
inline const Key KeyRight = ExtendedKey(ScanRight);

}  // namespace vrx
