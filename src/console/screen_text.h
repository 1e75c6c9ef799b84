// The text form of a screen that golden files hold, written and read back in one
// place: "glyphs" and 24 rows of 80 glyphs in UTF-8, "foreground" and a hex digit a
// cell ("." under a blank, which shows no colour), "background" and a hex digit a cell.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace vrx {

inline constexpr int NoForeground = -1;  // the map's ".": a blank shows no colour

// One cell as the text holds it. A colour outside the PC's 16 is written "?" (a
// terminal's own default colour, say); the reader takes none.
struct TextCell {
  char32_t glyph = U' ';
  int foreground = NoForeground;
  int background = Black;
};

// Rows 1 to 24 of a screen, as the text holds them.
struct ScreenText {
  std::array<TextCell, WindowRows * ScreenColumns> cells{};

  TextCell& At(int row, int column) { return cells[CellIndex(row, column)]; }
  const TextCell& At(int row, int column) const { return cells[CellIndex(row, column)]; }
};

// A text that is not in the form; the message names the line.
class ScreenTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string WriteScreenText(const ScreenText& screen);

// Reads the text back; CR LF line ends and a missing last line end are taken.
// Throws ScreenTextError.
ScreenText ReadScreenText(std::string_view text);

// Space and the no-break space show nothing.
constexpr bool IsBlankGlyph(char32_t glyph) {
  return glyph == U' ' || glyph == U'\u00A0';
}

}  // namespace vrx
