// What the presenter and the terminal device need to know about the terminal: its
// colour mode and the strings that drive it. Read from terminfo where it knows the
// terminal (terminal/posix/terminfo.h); ECMA-48/xterm strings otherwise.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vrx {

enum class ColorMode {
  Monochrome,  // no colour at all: bold for the bright foregrounds (vt100, xterm-mono)
  Eight,       // SGR 30-37/40-47, bold for the bright foregrounds (the Linux console)
  Sixteen,     // SGR 30-37/40-47 and 90-97 for the bright foregrounds
  TrueColor,   // the PC's own RGB values with SGR 38;2 and 48;2
  AnsiBbs,     // SGR 30-37/40-47, bold for the bright foregrounds; only a reset (SGR 0) ends
               // bold, and a reset gives light grey on black
};

// How a cell's glyph goes to the terminal.
enum class CellEncoding {
  Utf8,   // the glyph's UTF-8 form
  Cp437,  // the cell's own byte, for a terminal that shows code page 437
};

struct TerminalCaps {
  ColorMode colorMode = ColorMode::Sixteen;
  // Erasing fills with the current background colour (terminfo "bce").
  bool backgroundColorErase = true;
  // Absolute cursor addressing for a terminal whose motions are not ECMA-48; while it
  // is empty the presenter picks the cheapest of CUP, CHA, CUF, CR and LF itself.
  std::function<std::string(int row, int column)> cursorAddress;
  bool columnAddress = true;  // CHA, "ESC [ n G" (terminfo "hpa")
  bool rowAddress = true;     // VPA, "ESC [ n d" (terminfo "vpa")
  std::string clearScreen = "\x1b[H\x1b[J";
  // clearScreen leaves the cursor at home; false where terminals differ on where it stands.
  bool clearHomes = true;
  std::string clearToLineEnd = "\x1b[K";  // empty when the terminal has none
  std::string resetAttributes = "\x1b[m";
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  std::string underlineCursor = "\x1b[4 q";  // empty when the shape cannot be set
  std::string resetCursorShape = "\x1b[0 q";
  std::string pasteOn = "\x1b[?2004h";
  std::string pasteOff = "\x1b[?2004l";
  // Asks the terminal to say it is working ("ESC [ 0 n" back) once it has read all that
  // came before: the mark behind a frame. Empty where the terminal may not answer it.
  std::string statusRequest = "\x1b[5n";
  CellEncoding cellEncoding = CellEncoding::Utf8;
  // A line feed moves straight down, keeping the column (a tty in raw mode); false where
  // it may also return the carriage, as on a caller's terminal behind a telnet client.
  bool lineFeedKeepsColumn = true;
  // A backspace moves the cursor one column left; false where it may show as a glyph.
  bool backspaceMoves = true;
  // REP, "ESC [ n b", writes the glyph before it n more times (terminfo "rep").
  bool repeatGlyph = false;
  // REP repeats only an ASCII glyph: tmux before 3.4 ignores it after any other.
  bool repeatOnlyAscii = false;
};

// The caps of an xterm-compatible terminal in the given colour mode: the fallback.
TerminalCaps AnsiCaps(ColorMode mode);

// The caps of a caller's ANSI-BBS terminal, which needs no terminfo and may know no more
// than the DOS console driver did: SGR colours, cursor position and the four relative
// motions, erasing the whole screen and to the end of the row in the background colour,
// saving and restoring the cursor.
TerminalCaps AnsiBbsCaps(CellEncoding cells);

// The colour mode for a terminal with `colors` colours (terminfo; negative when it
// names none), given COLORTERM. A terminal without colours gets none, whatever
// COLORTERM says: it is often left over from the terminal the user came from.
ColorMode ChooseColorMode(int colors, const char* colorTerm);

}  // namespace vrx
