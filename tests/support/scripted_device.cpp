// The scripted device: a key queue with release points counted in pauses and frames.
#include "support/scripted_device.h"

#include <iterator>

namespace vrx {

void ScriptedDevice::Type(std::string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {
      TypeKey(Key{keys.substr(i, 2)});
      ++i;
    } else {
      TypeKey(Key(1, keys[i]));
    }
  }
}

void ScriptedDevice::TypeKey(const Key& key) {
  queue_.push_back({key, 0});
}

void ScriptedDevice::TypeAfterPause(int pauses, const Key& key) {
  queue_.push_back({key, static_cast<std::size_t>(pauses)});
}

void ScriptedDevice::TypeAfterFrame(const Key& key) {
  queue_.push_back({key, 0, true, false});
}

void ScriptedDevice::Present(const Screen& screen) {
  lastPresented_ = screen;
  ++presentCount_;
  if (keepFrames_) frames_.push_back(screen);
}

bool ScriptedDevice::KeyReady() const {
  return !queue_.empty() && queue_.front().afterPauses <= pauses_.size() &&
         (!queue_.front().afterFrame || queue_.front().asked);
}

bool ScriptedDevice::KeyWaiting() {
  if (!queue_.empty() && queue_.front().afterFrame && !queue_.front().asked) {
    queue_.front().asked = true;
    return false;
  }
  return KeyReady();
}

Key ScriptedDevice::PollKey() {
  ++keyReads_;
  if (!KeyReady()) return {};
  return Take();
}

// A blocking read waits as long as it takes, so it gets the next key even when the
// script holds that key back for a later pause.
Key ScriptedDevice::WaitKey() {
  ++keyReads_;
  if (queue_.empty()) throw ScriptExhausted{lastPresented_};
  return Take();
}

Key ScriptedDevice::Take() {
  Key key = queue_.front().key;
  queue_.pop_front();
  if (key == PasteBegins || key == PasteEnds) pasteOpen_ = key == PasteBegins;
  return key;
}

void ScriptedDevice::Pause(long count) {
  if (pauses_.size() >= pauseLimit_) throw ScriptExhausted{lastPresented_};
  pauses_.push_back(count);
  screensAtPauses_.push_back(lastPresented_);
  DropOverLimit();
}

// The keys released by the pause just recorded are typed now, behind those waiting. Over
// the limit they are dropped as the real devices' queue drops them: an Esc takes the
// place of all that waits, and the end of a paste whose start came takes the place of
// the last key.
void ScriptedDevice::DropOverLimit() {
  if (!limit_) return;
  std::size_t waiting = 0;
  bool pasteOpen = pasteOpen_;
  for (auto it = queue_.begin(); it != queue_.end();) {
    bool released = it->afterPauses <= pauses_.size() && !it->afterFrame;
    if (!released) break;
    bool typedNow = it->afterPauses == pauses_.size();
    if (typedNow && waiting >= *limit_) {
      if (it->key == CharKey(Escape)) {
        dropped_ += waiting;
        it = queue_.erase(queue_.begin(), it);
        waiting = 0;
        pasteOpen = false;
      } else if (it->key == PasteEnds && pasteOpen) {
        it = queue_.erase(std::prev(it));
        --waiting;
        ++dropped_;
      } else {
        it = queue_.erase(it);
        ++dropped_;
        continue;
      }
    }
    if (it->key == PasteBegins || it->key == PasteEnds) pasteOpen = it->key == PasteBegins;
    ++waiting;
    ++it;
  }
}

}  // namespace vrx
