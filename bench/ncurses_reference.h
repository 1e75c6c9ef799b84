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

// The bytes of the changed cells' glyphs alone, in UTF-8, blanks, colours and cursor
// motions free: what a presenter must send at least on a terminal that cannot repeat
// a glyph. It is no bound where the terminal has REP (terminfo "rep", xterm has it).
std::size_t ChangedGlyphBytes(const Screen& before, const Screen& after);
// The same, a run of one glyph in changed cells of a row counted as the glyph and,
// where shorter, a REP ("ESC [ n b") for the rest.
std::size_t ChangedGlyphBytesWithRepeats(const Screen& before, const Screen& after);

// Whether terminfo offers REP for the terminal type.
bool HasRepeat(const std::string& term);

}  // namespace vrx::bench
