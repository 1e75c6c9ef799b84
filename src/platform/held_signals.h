// Holding back the signals that come from outside while a step must not be cut in
// two (the save, putting the terminal back). The faults a step itself can cause stay
// open: held, they would kill the process without any handler.
#pragma once

#include <cstddef>

namespace vrx {

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  // The mask before, as the system keeps one (it checks that it fits).
  alignas(std::max_align_t) unsigned char before_[128];
};

// A file grown past its size limit raises a signal that would end the program; while
// one of these lives, that signal is ignored and the write fails instead (EFBIG), and
// one raised meanwhile is dropped when it ends.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  alignas(std::max_align_t) unsigned char before_[256];  // the action before
};

}  // namespace vrx
