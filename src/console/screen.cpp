// Rendering the screen model as text, for golden files and test failures.
#include "console/screen.h"

#include "console/cp437.h"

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

namespace {
char HexDigit(int value) {
  return "0123456789ABCDEF"[value & 15];
}
bool ShowsNothing(const Cell& cell) {
  return cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
}
}  // namespace

std::string Screen::ToText() const {
  std::string out = "glyphs\n";
  for (int row = 1; row <= WindowRows; ++row) out += RowGlyphs(row) + "\n";
  out += "foreground\n";
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = At(row, column);
      out += ShowsNothing(cell) ? '.' : HexDigit(cell.fg);
    }
    out += '\n';
  }
  out += "background\n";
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) out += HexDigit(At(row, column).bg);
    out += '\n';
  }
  return out;
}

}  // namespace vrx
