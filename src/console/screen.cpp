// Rendering the screen model as text, for golden files and test failures.
#include "console/screen.h"

#include "console/cp437.h"
#include "console/screen_text.h"

namespace vrx {

std::string Screen::RowGlyphs(int row) const {
  std::string out;
  for (int column = 1; column <= ScreenColumns; ++column)
    AppendUtf8(out, GlyphOf(At(row, column).ch));
  return out;
}

std::string Screen::RowBytes(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length && c <= ScreenColumns; ++c) {
    out += static_cast<char>(At(row, c).ch);
  }
  return out;
}

std::string Screen::ToText() const {
  ScreenText text;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = At(row, column);
      text.At(row, column) = TextCell{GlyphOf(cell.ch), cell.fg, cell.bg};
    }
  }
  return WriteScreenText(text);
}

}  // namespace vrx
