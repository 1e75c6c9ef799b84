// ncurses with wide characters on a memfd: 25 rows from LINES, a colour pair per PC
// colour pair, every cell handed over on each frame so that ncurses finds the changes.
#define NCURSES_WIDECHAR 1
#include "ncurses_reference.h"

#include <ncursesw/curses.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "console/cp437.h"

// term.h defines a macro for every capability name: it comes last.
#include <ncursesw/term.h>

namespace vrx::bench {

namespace {

// PC colour numbers run blue-green-cyan-red, ANSI ones red-green-yellow-blue.
constexpr short AnsiOf(int pc) {
  constexpr short base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(base[pc & 7] + (pc & 8));
}

// A blank may come from an erase instead of a glyph, so it costs nothing at least.
bool ShowsNothing(const Cell& cell) {
  return cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
}

short PairOf(const Cell& cell) {
  return static_cast<short>(1 + cell.fg * 8 + cell.bg);
}

}  // namespace

NcursesReference::NcursesReference(const std::string& term) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  fd_ = memfd_create("ncurses-reference", 0);
  output_ = fdopen(fd_, "w");
  input_ = std::fopen("/dev/null", "r");
  SCREEN* screen = newterm(term.c_str(), output_, input_);
  if (!screen) throw std::runtime_error("ncurses cannot use TERM=" + term);
  screen_ = screen;
  start_color();
  use_default_colors();
  for (int fg = 0; fg < ForegroundCount; ++fg) {
    for (int bg = 0; bg < BackgroundCount; ++bg) {
      init_pair(static_cast<short>(1 + fg * 8 + bg), AnsiOf(fg), AnsiOf(bg));
    }
  }
  noecho();
  nonl();
  curs_set(0);
  setupBytes_ = Written();
}

NcursesReference::~NcursesReference() {
  End();
  if (screen_) delscreen(static_cast<SCREEN*>(screen_));
  if (output_) std::fclose(output_);
  if (input_) std::fclose(input_);
}

std::size_t NcursesReference::Written() const {
  std::fflush(output_);
  struct stat status {};
  fstat(fd_, &status);
  return static_cast<std::size_t>(status.st_size);
}

std::size_t NcursesReference::Present(const Screen& screen) {
  std::size_t before = Written();
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      wchar_t glyph[2] = {static_cast<wchar_t>(GlyphOf(cell.ch)), L'\0'};
      cchar_t wide;
      setcchar(&wide, glyph, A_NORMAL, PairOf(cell), nullptr);
      mvadd_wch(row - 1, column - 1, &wide);
    }
  }
  curs_set(screen.cursorVisible ? 1 : 0);
  int column = screen.cursorColumn > ScreenColumns ? ScreenColumns : screen.cursorColumn;
  move(screen.cursorRow - 1, column - 1);
  refresh();
  return Written() - before;
}

std::size_t NcursesReference::End() {
  if (ended_ || !screen_) return 0;
  ended_ = true;
  std::size_t before = Written();
  endwin();
  return Written() - before;
}

std::size_t ChangedGlyphBytes(const Screen& before, const Screen& after) {
  std::size_t bytes = 0;
  std::string glyph;
  for (std::size_t i = 0; i < after.cells.size(); ++i) {
    if (before.cells[i] == after.cells[i] || ShowsNothing(after.cells[i])) continue;
    glyph.clear();
    AppendUtf8(glyph, GlyphOf(after.cells[i].ch));
    bytes += glyph.size();
  }
  return bytes;
}

std::size_t ChangedGlyphBytesWithRepeats(const Screen& before, const Screen& after) {
  std::size_t bytes = 0;
  std::string glyph;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns;) {
      const Cell& cell = after.At(row, column);
      if (before.At(row, column) == cell || ShowsNothing(cell)) {
        ++column;
        continue;
      }
      int run = 1;
      // REP repeats the glyph in the colours it was written in.
      while (column + run <= ScreenColumns && after.At(row, column + run) == cell &&
             !(before.At(row, column + run) == after.At(row, column + run))) {
        ++run;
      }
      glyph.clear();
      AppendUtf8(glyph, GlyphOf(cell.ch));
      std::size_t repeat = 3 + std::to_string(run - 1).size();  // ESC [ n b
      bytes += glyph.size() + (run == 1 ? 0 : std::min(glyph.size() * (run - 1), repeat));
      column += run;
    }
  }
  return bytes;
}

bool HasRepeat(const std::string& term) {
  int status = 0;
  if (setupterm(term.c_str(), -1, &status) != 0) return false;
  char* rep = tigetstr(const_cast<char*>("rep"));
  bool has = rep != nullptr && rep != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return has;
}

}  // namespace vrx::bench
