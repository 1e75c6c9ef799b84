// The ideal writer: for each new screen, the fewest bytes of a fixed instruction set
// that turn what the terminal shows into it, found by a dynamic programme over the
// cells in screen order. It is the yardstick the presenter's bytes are held against;
// its rules are set out in bench/README.md.
#pragma once

#include <string>

#include "console/screen.h"

namespace vrx::bench {

enum class IdealRules {
  Local,     // a UTF-8 xterm: CUP, CHA, VPA, CUU/CUD/CUF/CUB, BS, CR, LF, EL, ED, SGR
             // 30-37/40-47/90-97
  LocalRep,  // the same and REP ("ESC [ n b"), where terminfo offers it
  Door,      // an ANSI-BBS terminal in code page 437: CUP, CUU/CUD/CUF/CUB, CR, CR LF, EL,
             // ESC [ 2 J, SGR 0/1/30-37/40-47, bold the only way to bright
};

class IdealWriter {
 public:
  explicit IdealWriter(IdealRules rules) : rules_(rules) {}

  // The bytes that bring the terminal from what it shows now to rows 1 to 24 of
  // screen and its cursor. The first frame starts from a terminal whose contents,
  // colours and cursor are unknown.
  std::string Frame(const Screen& screen);

  // The colours reset and the cursor at column 1 of the row below the lowest row
  // holding text, as the program leaves the terminal at its end.
  std::string Park(int terminalRows);

  // What a cell shows on a terminal under these rules: a code page 437 terminal is sent
  // a question mark for a control byte.
  static char32_t ShownGlyph(IdealRules rules, std::uint8_t ch);

  struct Pen {
    int fg = -3;  // -1: the terminal's default (after a reset, locally); -3: unknown
    int bg = -3;
  };

 private:
  IdealRules rules_;
  bool known_ = false;  // the terminal's contents are those of shown_
  Screen shown_;
  int row_ = 0;     // 0: unknown
  int column_ = 0;  // ColumnBehindRow after a glyph in column 80
  Pen pen_;
  int cursorVisible_ = -1;
};

}  // namespace vrx::bench
