// The keys a device has read and the program has not yet taken, bounded: a flood of
// input cannot grow it, and the two keys that must not be lost to a full queue (Esc, and
// the end of a paste whose start waits) still get in.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "console/keys.h"

namespace vrx {

class KeyQueue {
 public:
  explicit KeyQueue(std::size_t capacity) : capacity_(capacity) {}

  // What comes from now on while `capacity` keys wait counts as the queue being full;
  // the keys waiting already stay.
  void SetCapacity(std::size_t capacity) { capacity_ = capacity; }

  // A full queue drops what comes, but for two keys: an Esc takes the place of all that
  // waits (a flood that filled the queue has lost keys already, and Esc must act at
  // once), and the end of a paste whose start waits takes the place of the last pasted
  // key, so that a stage dropping the paste finds its end.
  void Push(const Key& key) {
    bool paste = key == PasteBegins || key == PasteEnds;
    if (keys_.size() - first_ < capacity_) {
      keys_.push_back(key);
    } else if (key == CharKey(Escape)) {
      keys_.assign(1, key);
      first_ = 0;
      pasteQueued_ = false;
    } else if (key == PasteEnds && pasteQueued_) {
      keys_.back() = key;
    } else {
      return;
    }
    if (paste) pasteQueued_ = key == PasteBegins;
  }

  bool Empty() const { return first_ == keys_.size(); }
  const Key& Front() const { return keys_[first_]; }
  // The keys taken leave the front of the vector once they are half of it, so that it
  // holds twice the capacity at most.
  Key Pop() {
    Key key = std::move(keys_[first_++]);
    if (first_ == keys_.size() || 2 * first_ >= keys_.size()) {
      keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(first_));
      first_ = 0;
    }
    return key;
  }
  void Clear() {
    keys_.clear();
    first_ = 0;
    pasteQueued_ = false;
  }

 private:
  std::size_t capacity_;
  std::vector<Key> keys_;
  std::size_t first_ = 0;  // the front of the queue in keys_
  bool pasteQueued_ = false;
};

}  // namespace vrx
