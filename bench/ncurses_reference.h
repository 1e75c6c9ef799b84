// The yardstick for the presenter's economy: the same model frames shown through
// ncurses (its own screen optimiser, on a memory file), counting the bytes it emits.
// It belongs to the benchmarks only; the program does not link ncurses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "console/screen.h"

namespace vrx::bench {

class NcursesReference {
 public:
  explicit NcursesReference(const std::string& term);
  ~NcursesReference();
  NcursesReference(const NcursesReference&) = delete;
  NcursesReference& operator=(const NcursesReference&) = delete;

  // Bytes emitted while the terminal was set up (before the first frame).
  std::size_t SetupBytes() const { return setupBytes_; }
  // Shows one frame; returns the bytes ncurses wrote for it.
  std::size_t Present(const Screen& screen);
  // Ends the ncurses session; returns the bytes of its restore.
  std::size_t End();

 private:
  std::size_t Written() const;

  int fd_ = -1;
  std::FILE* output_ = nullptr;
  std::FILE* input_ = nullptr;
  void* screen_ = nullptr;  // SCREEN*, kept opaque so that curses.h stays in the .cpp
  std::size_t setupBytes_ = 0;
  bool ended_ = false;
};

// The bytes of the changed cells' glyphs alone, in UTF-8: what any presenter must
// send at least to turn `before` into `after`. Blanks count nothing (an erase can
// make them), nor do colours and cursor motions.
std::size_t LowerBoundBytes(const Screen& before, const Screen& after);

}  // namespace vrx::bench
