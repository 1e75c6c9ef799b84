// The capabilities that need no terminfo: xterm's strings in a colour mode, a caller's
// ANSI-BBS terminal, and the colour mode a terminfo entry's count of colours means.
// Built for every system; the terminfo reader (terminal/posix/terminfo.cpp) only where
// there is terminfo.
#include "device/terminal_caps.h"

#include <string_view>

namespace vrx {

TerminalCaps AnsiCaps(ColorMode mode) {
  TerminalCaps caps;
  caps.colorMode = mode;
  return caps;
}

TerminalCaps AnsiBbsCaps(CellEncoding cells) {
  TerminalCaps caps;
  caps.colorMode = ColorMode::AnsiBbs;
  caps.columnAddress = false;  // CHA and VPA came after the terminals callers use
  caps.rowAddress = false;
  caps.resetAttributes = "\x1b[0m";
  // The old console driver erases the whole screen and homes the cursor, later terminals
  // keep it where it was: the next motion is absolute.
  caps.clearScreen = "\x1b[2J";
  caps.clearHomes = false;
  caps.underlineCursor.clear();
  caps.resetCursorShape.clear();
  caps.pasteOn.clear();
  caps.pasteOff.clear();
  caps.statusRequest.clear();  // not in the old console driver's repertoire
  caps.cellEncoding = cells;
  caps.lineFeedKeepsColumn = false;
  caps.backspaceMoves = false;  // an ANSI renderer may draw it
  return caps;
}

ColorMode ChooseColorMode(int colors, const char* colorTerm) {
  if (colors < 8) return ColorMode::Monochrome;
  std::string_view announced = colorTerm == nullptr ? "" : colorTerm;
  if (announced == "truecolor" || announced == "24bit") return ColorMode::TrueColor;
  return colors >= 16 ? ColorMode::Sixteen : ColorMode::Eight;
}

}  // namespace vrx
