// Pictures of golden screens: the text that Screen::ToText() writes (the glyphs, then
// a foreground and a background map of hex digits) read back and drawn as an SVG image
// of the 80 by 24 text window in the PC's colours, for the README and the manual.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace vrx::tools {

// The PC's 9-dot character cell: the ninth column is what lets block and line
// characters join their neighbours.
inline constexpr int CellWidth = 9;
inline constexpr int CellHeight = 16;
inline constexpr int PictureWidth = ScreenColumns * CellWidth;
inline constexpr int PictureHeight = WindowRows * CellHeight;

inline constexpr int NoForeground = -1;  // the map's '.': a blank shows no colour

struct PictureCell {
  char32_t glyph = U' ';
  int foreground = NoForeground;
  int background = 0;
};

struct ScreenPicture {
  std::array<PictureCell, WindowRows * ScreenColumns> cells{};

  PictureCell& At(int row, int column) { return cells[(row - 1) * ScreenColumns + (column - 1)]; }
  const PictureCell& At(int row, int column) const {
    return cells[(row - 1) * ScreenColumns + (column - 1)];
  }
};

// A golden-screen text that is not in the expected form; the message names the line.
class ScreenTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the text form of a screen. Throws ScreenTextError.
ScreenPicture ParseScreenText(std::string_view text);

// The whole SVG document of the picture.
std::string RenderSvg(const ScreenPicture& picture);

}  // namespace vrx::tools
