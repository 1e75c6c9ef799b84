// Pictures of golden screens: the text form of a screen (console/screen_text.h) drawn
// as an SVG image of the 80 by 24 text window in the PC's colours, for the README and
// the manual.
#pragma once

#include <string>

#include "console/screen_text.h"

namespace vrx::tools {

// The PC's 9-dot character cell: the ninth column is what lets block and line
// characters join their neighbours.
inline constexpr int CellWidth = 9;
inline constexpr int CellHeight = 16;
inline constexpr int PictureWidth = ScreenColumns * CellWidth;
inline constexpr int PictureHeight = WindowRows * CellHeight;

// The whole SVG document of the picture.
std::string RenderSvg(const ScreenText& screen);

}  // namespace vrx::tools
