// The screen model: 80 by 25 cells of a CP437 character and a colour pair, and the
// cursor. It is the truth of what the program shows; devices only present it.
// Rows and columns count from 1, as Locate takes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/color.h"

namespace vrx {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;
inline constexpr int WindowRows = 24;  // the text window; row 25 is never touched
// The cursor stands here after a character was written in column 80 ("behind" it).
inline constexpr int ColumnBehindRow = ScreenColumns + 1;

// Where a cell of a row of ScreenColumns cells is in an array of them, rows and columns
// counted from 1 (so the index is never negative).
constexpr std::size_t CellIndex(int row, int column) {
  const int index = (row - 1) * ScreenColumns + (column - 1);
  return static_cast<std::size_t>(index);
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = LightGrey;
  std::uint8_t bg = Black;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  std::array<Cell, ScreenRows * ScreenColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;  // 1..80, or ColumnBehindRow
  bool cursorVisible = true;

  Cell& At(int row, int column) { return cells[CellIndex(row, column)]; }
  const Cell& At(int row, int column) const { return cells[CellIndex(row, column)]; }
  friend bool operator==(const Screen&, const Screen&) = default;

  // One row's glyphs as UTF-8, trailing blanks kept.
  std::string RowGlyphs(int row) const;
  // The characters of a row's cells from column to column + length - 1, as CP437.
  std::string RowBytes(int row, int column = 1, int length = ScreenColumns) const;

  // The readable form kept in golden files: the glyphs of rows 1 to 24, then a
  // foreground map (a hex digit per cell, "." under a blank) and a background map.
  std::string ToText() const;
};

}  // namespace vrx
