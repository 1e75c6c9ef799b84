// A terminal emulator that replays what the presenter sends: cursor motions with the
// deferred wrap of the last column, SGR colours (an ANSI-BBS terminal's reset giving
// light grey on black), erasing with or without the background colour, UTF-8 glyphs and
// their repetition (REP). It refuses any byte or sequence it does not know. How it takes
// what terminals handle differently at the edges is set when it is made.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_sequences.h"
#include "console/cp437.h"
#include "console/utf8.h"
#include "device/presenter.h"

namespace vrx::testing {

// What a code page 437 terminal shows for the bytes, in the UTF-8 the emulator reads;
// the escape sequences are ASCII and stay as they are.
inline std::string Cp437AsUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, GlyphOf(b));
    }
  }
  return out;
}

// What the emulator does at the edges, where terminals differ: after a glyph in the last
// column one waits to wrap and another stands in the column past it of a wider row; a
// motion past an edge stops there or goes nowhere; a line feed on the last row scrolls.
enum class Strictness {
  LikeXterm,    // take it as xterm does
  Unambiguous,  // refuse it: from behind the last column only CR, CUP, CHA and SGR are
                // taken, and a scroll, a motion past an edge, BS in column 1 and a glyph
                // on the last row are refused; after erasing the whole screen, which
                // homes the cursor on the DOS console and not on xterm, only CUP and
                // SGR are taken
};

class TerminalEmulator {
 public:
  struct Shown {
    char32_t glyph = U'?';  // what stood there before the program: anything
    int fg = -3;
    int bg = -3;
  };

  TerminalEmulator(Strictness strictness, ColorMode mode, bool backgroundColorErase, int rows = 25,
                   int columns = 80)
      : strictness_(strictness),
        mode_(mode),
        bce_(backgroundColorErase),
        rows_(rows),
        columns_(columns),
        cells_(rows * columns) {
    pen_ = ResetPen();
  }

  // Empty when the bytes were all taken; else why the first refused one was not. Once
  // it has refused, the emulator takes nothing more.
  std::string Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && fault_.empty();) i = Next(bytes, i);
    return fault_;
  }

  // Whether the terminal takes REP ("ESC [ n b", the last glyph again; taken unless told),
  // and whether ESC [ 2 J loses the cursor: ECMA-48 keeps it where it was and ANSI.SYS
  // takes it home, so on a terminal that may be either only an absolute motion finds it
  // again (unless told, so only where the emulator is strict).
  void AcceptRepeat(bool accept) { repeatAccepted_ = accept; }
  void AcceptFullErase(bool losesCursor) { eraseLosesCursor_ = losesCursor; }

  // The terminal's contents become unknown (a resize, a resume).
  void Scramble() { std::fill(cells_.begin(), cells_.end(), Shown{}); }

  const Shown& At(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool Behind() const { return behind_; }  // a glyph in the last column waits to wrap
  bool CursorVisible() const { return visible_; }
  bool Underline() const { return underline_; }
  int Scrolls() const { return scrolls_; }

 private:
  Shown& Cell(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }

  void Fault(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
  }
  void Ambiguous(const std::string& what) {
    if (strictness_ == Strictness::Unambiguous) Fault(what);
  }
  void AmbiguousBehind(const std::string& what) {
    if (behind_) Ambiguous(what + " right after a glyph in the last column");
  }

  std::size_t Next(std::string_view bytes, std::size_t i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) return Escape(bytes, i);
    if (b < 0x20) {
      repeatable_ = false;
      if (lost_) Ambiguous("control byte " + std::to_string(b) + " after erasing the whole screen");
    }
    if (b == '\r') {
      column_ = 1, behind_ = false;
    } else if (b == '\n') {
      AmbiguousBehind("LF");
      LineFeed();
    } else if (b == '\b') {
      AmbiguousBehind("BS");
      if (column_ == 1) Ambiguous("BS in column 1");
      column_ = std::max(1, column_ - 1), behind_ = false;
    } else if (b < 0x20) {
      Fault("control byte " + std::to_string(b));
    } else {
      return Glyph(bytes, i);
    }
    return i + 1;
  }

  void LineFeed() {
    behind_ = false;
    if (row_ < rows_) {
      ++row_;
      return;
    }
    Ambiguous("LF on the last row scrolls");
    ++scrolls_;
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(rows_ * columns_, Blank());
  }

  std::size_t Glyph(std::string_view bytes, std::size_t i) {
    Utf8Char glyph = DecodeUtf8(bytes, i);
    if (glyph.status == Utf8Char::Status::CutOff) {
      Fault("a glyph cut off at the end of the frame");
      return bytes.size();
    }
    if (!glyph.Whole()) {
      Fault("bytes that are not UTF-8");
      return i + glyph.length;
    }
    char32_t codePoint = glyph.codePoint;
    i += glyph.length;
    Put(codePoint);
    return i;
  }

  void Put(char32_t codePoint) {
    if (lost_) Ambiguous("a glyph after erasing the whole screen");
    AmbiguousBehind("a glyph");
    if (behind_) {
      column_ = 1;
      LineFeed();
    }
    if (row_ == rows_) Ambiguous("a glyph on row " + std::to_string(rows_));
    Cell(row_, column_) = Shown{codePoint, ShownForeground(), pen_.bg};
    if (column_ == columns_) {
      behind_ = true;
    } else {
      ++column_;
    }
    last_ = codePoint;
    repeatable_ = true;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      Fault("an escape that is not CSI");
      return bytes.size();
    }
    std::size_t end = CsiFinal(bytes, i + 2);
    if (end == bytes.size()) {
      Fault("a CSI cut off at the end of the frame");
      return end;
    }
    bool repeatable = repeatable_;
    repeatable_ = false;
    Csi(bytes.substr(i + 2, end - i - 2), bytes[end], repeatable);
    return end + 1;
  }

  void Csi(std::string_view parameters, char final, bool repeatable) {
    std::string sequence = std::string(parameters) + final;
    if (sequence == "?25l") return void(visible_ = false);
    if (sequence == "?25h") return void(visible_ = true);
    if (sequence == "4 q") return void(underline_ = true);
    if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) {
      return Fault("unknown CSI " + sequence);
    }
    std::vector<int> n = CsiNumbers(parameters);
    int first = std::max(n[0], 1);
    if (final == 'b') {
      // REP repeats the glyph right before it; what came between makes it undefined.
      if (!repeatAccepted_) return Fault("REP on a terminal that has none");
      if (!repeatable) return Fault("REP with no glyph right before it");
      for (int k = 0; k < first && fault_.empty(); ++k) Put(last_);
      repeatable_ = true;
      return;
    }
    if (final == 'J' && n[0] == 2) {
      Erase(1, 1, rows_);
      if (eraseLosesCursor_.value_or(strictness_ == Strictness::Unambiguous)) lost_ = true;
      return;
    }
    if (lost_ && final != 'H' && final != 'm') {
      Ambiguous("CSI " + sequence + " after erasing the whole screen");
    }
    // Only the absolute motions and SGR are safe while a wrap may be pending.
    if (std::string_view("dABCDKJ").find(final) != std::string_view::npos) {
      AmbiguousBehind(sequence);
    }
    if ((final == 'K' || final == 'J') && n[0] != 0) return Fault("unknown CSI " + sequence);
    // clang-format off
    switch (final) {
      case 'H': return MoveTo(first, n.size() > 1 ? std::max(n[1], 1) : 1);
      case 'G': return MoveTo(row_, first);
      case 'd': return MoveTo(first, column_);
      case 'A': return MoveTo(row_ - first, column_);
      case 'B': return MoveTo(row_ + first, column_);
      case 'C': return MoveTo(row_, column_ + first);
      case 'D': return MoveTo(row_, column_ - first);
      case 'K': return Erase(row_, column_, row_);
      case 'J': return Erase(row_, column_, rows_);
      case 'm': return Sgr(n);
    }
    // clang-format on
    Fault("unknown CSI " + sequence);
  }

  void MoveTo(int row, int column) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
      Ambiguous("a motion past the edge to " + std::to_string(row) + "," + std::to_string(column));
    }
    row_ = std::clamp(row, 1, rows_), column_ = std::clamp(column, 1, columns_);
    behind_ = false;
    lost_ = false;
  }

  // From row, column to the end of that row, and on to the end of lastRow.
  void Erase(int row, int column, int lastRow) {
    for (int c = column; c <= columns_; ++c) Cell(row, c) = Blank();
    for (int r = row + 1; r <= lastRow; ++r) {
      for (int c = 1; c <= columns_; ++c) Cell(r, c) = Blank();
    }
  }

  Shown Blank() const { return Shown{U' ', pen_.fg, bce_ ? pen_.bg : -1}; }
  // Without colours a foreground is only bright (8, bold) or not (0).
  int ShownForeground() const {
    if (mode_ == ColorMode::Monochrome) return pen_.bold ? 8 : 0;
    bool boldBright = mode_ == ColorMode::Eight || mode_ == ColorMode::AnsiBbs;
    return boldBright ? pen_.ShownForeground() : pen_.fg;
  }

  // Only the SGR the presenter sends in this colour mode; any other is a fault.
  void Sgr(const std::vector<int>& n) {
    for (std::size_t k = 0; k < n.size() && fault_.empty();) {
      if (!SentInThisMode(n, k))
        return Fault("SGR " + std::to_string(n[k]) + " in this colour mode");
      std::size_t taken = pen_.Apply(n, k);
      if (n[k] == 0) pen_ = ResetPen();
      k += taken;
      if (pen_.fg == -2 || pen_.bg == -2) Fault("an RGB colour outside the palette");
    }
  }

  // An ANSI-BBS terminal shows light grey on black after a reset, as the DOS console did.
  Pen ResetPen() const {
    if (mode_ != ColorMode::AnsiBbs) return Pen{};
    Pen pen;
    pen.fg = LightGrey;
    pen.bg = Black;
    return pen;
  }

  bool SentInThisMode(const std::vector<int>& n, std::size_t k) const {
    int p = n[k];
    bool basic = (p >= 30 && p <= 37) || (p >= 40 && p <= 47);
    switch (mode_) {
      case ColorMode::Monochrome:
        return p == 0 || p == 1;
      case ColorMode::Eight:
        return p == 0 || p == 1 || p == 22 || basic;
      case ColorMode::Sixteen:
        return p == 0 || basic || (p >= 90 && p <= 97);
      case ColorMode::TrueColor:
        return p == 0 || ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2);
      case ColorMode::AnsiBbs:
        return p == 0 || p == 1 || basic;
    }
    return false;
  }

  Strictness strictness_;
  ColorMode mode_;
  bool bce_;
  int rows_, columns_;
  std::vector<Shown> cells_;
  int row_ = 1, column_ = 1;
  bool behind_ = false;
  bool repeatAccepted_ = true;
  std::optional<bool> eraseLosesCursor_;
  bool lost_ = false;  // the whole screen erased: where the cursor stands depends on the terminal
  char32_t last_ = U' ';
  bool repeatable_ = false;  // the last thing taken was a glyph
  Pen pen_;
  bool visible_ = true;
  bool underline_ = false;
  int scrolls_ = 0;
  std::string fault_;
};

}  // namespace vrx::testing
