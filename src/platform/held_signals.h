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

// Holds the signals from outside for the rest of the process's life, as HeldSignals
// does for a step: once a door's call is told, nothing sent to it changes its ending.
void HoldSignalsToTheEnd();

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

// A write to a connection whose far end has gone fails (EPIPE) instead of raising a
// signal that ends the program, while one of these lives; what that signal did before
// is put back when it ends.
class BrokenPipeSignalIgnored {
 public:
  BrokenPipeSignalIgnored();
  ~BrokenPipeSignalIgnored();
  BrokenPipeSignalIgnored(const BrokenPipeSignalIgnored&) = delete;
  BrokenPipeSignalIgnored& operator=(const BrokenPipeSignalIgnored&) = delete;

 private:
  alignas(std::max_align_t) unsigned char before_[256];  // the action before
};

// The terminal's stop for a background job that changes its settings (SIGTTOU), held
// while one of these lives: a job that is no longer in the foreground may still put
// the settings back instead of being stopped for trying. Async-signal-safe.
class TerminalStopHeld {
 public:
  TerminalStopHeld();
  ~TerminalStopHeld();
  TerminalStopHeld(const TerminalStopHeld&) = delete;
  TerminalStopHeld& operator=(const TerminalStopHeld&) = delete;

 private:
  alignas(std::max_align_t) unsigned char before_[128];  // the mask before
};

}  // namespace vrx
