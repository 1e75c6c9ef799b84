// A strict 80×25 terminal for the presenter target: it replays what the presenter
// sends and refuses whatever a real terminal could take two ways. After a glyph in
// column 80 a terminal either waits to wrap or stands in column 81 of a wider row, so
// from there only CR, CUP and CHA are accepted; a glyph on row 25, a scroll, a motion
// past an edge and any sequence it does not know are refused too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/presenter.h"
#include "console/screen.h"

namespace vrx::fuzz {

class StrictTerminal {
 public:
  struct Shown {
    char32_t glyph = U'?';  // what stood there before the program: anything
    int fg = -3;
    int bg = -3;
  };

  StrictTerminal(ColorMode mode, bool backgroundColorErase)
      : mode_(mode), bce_(backgroundColorErase) {}

  // Empty when the bytes were all taken; else why not.
  std::string Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && fault_.empty();) i = Next(bytes, i);
    return fault_;
  }

  // The terminal's contents become unknown (a resize, a resume).
  void Scramble() { cells_.fill(Shown{}); }

  const Shown& At(int row, int column) const { return cells_[(row - 1) * Columns + column - 1]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool Behind() const { return behind_; }
  bool CursorVisible() const { return visible_; }
  bool Underline() const { return underline_; }

 private:
  static constexpr int Rows = 25;
  static constexpr int Columns = 80;

  Shown& Cell(int row, int column) { return cells_[(row - 1) * Columns + column - 1]; }
  void Fault(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
  }
  void RefuseBehind(const char* what) {
    if (behind_) Fault(std::string(what) + " right after a glyph in column 80");
  }

  std::size_t Next(std::string_view bytes, std::size_t i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) return Escape(bytes, i);
    if (b == '\r') {
      column_ = 1, behind_ = false;
    } else if (b == '\n') {
      RefuseBehind("LF");
      if (row_ == Rows) Fault("LF on the last row scrolls");
      ++row_;
    } else if (b == '\b') {
      RefuseBehind("BS");
      if (column_ == 1) Fault("BS in column 1");
      --column_;
    } else if (b < 0x20) {
      Fault("control byte " + std::to_string(b));
    } else {
      return Glyph(bytes, i);
    }
    return i + 1;
  }

  std::size_t Glyph(std::string_view bytes, std::size_t i) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > bytes.size()) {
      Fault("a glyph cut off at the end of the frame");
      return bytes.size();
    }
    char32_t codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    RefuseBehind("a glyph");
    if (row_ == Rows) Fault("a glyph on row 25");
    Cell(row_, column_) = Shown{codePoint, ShownForeground(), bg_};
    if (column_ == Columns) {
      behind_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      Fault("an escape that is not CSI");
      return bytes.size();
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end == bytes.size()) {
      Fault("a CSI cut off at the end of the frame");
      return end;
    }
    Csi(std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]);
    return end + 1;
  }

  static std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    return numbers;
  }

  void Csi(const std::string& parameters, char final) {
    std::string sequence = parameters + final;
    if (sequence == "?25l") return void(visible_ = false);
    if (sequence == "?25h") return void(visible_ = true);
    if (sequence == "4 q") return void(underline_ = true);
    if (parameters.find_first_not_of("0123456789;") != std::string::npos) {
      return Fault("unknown CSI " + sequence);
    }
    std::vector<int> n = Numbers(parameters);
    int first = std::max(n[0], 1);
    // Only the absolute motions and SGR are safe while a wrap may be pending.
    if (std::string_view("dABCDKJ").find(final) != std::string_view::npos) {
      RefuseBehind(sequence.c_str());
    }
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
      case 'J': return Erase(row_, column_, Rows);
      case 'm': return Sgr(n);
    }
    // clang-format on
    Fault("unknown CSI " + sequence);
  }

  void MoveTo(int row, int column) {
    if (row < 1 || row > Rows || column < 1 || column > Columns) {
      return Fault("a motion past the edge to " + std::to_string(row) + "," +
                   std::to_string(column));
    }
    row_ = row, column_ = column, behind_ = false;
  }

  void Erase(int row, int column, int lastRow) {
    Shown blank{U' ', fg_, bce_ ? bg_ : -1};
    for (int c = column; c <= Columns; ++c) Cell(row, c) = blank;
    for (int r = row + 1; r <= lastRow; ++r) {
      for (int c = 1; c <= Columns; ++c) Cell(r, c) = blank;
    }
  }

  int ShownForeground() const {
    if (mode_ == ColorMode::Eight && bold_ && fg_ >= 0 && fg_ < 8) return fg_ + 8;
    return fg_;
  }

  void Sgr(const std::vector<int>& n) {
    bool rgb = mode_ == ColorMode::TrueColor;
    for (std::size_t k = 0; k < n.size(); ++k) {
      int p = n[k];
      if (p == 0) {
        fg_ = bg_ = -1, bold_ = false;
      } else if (mode_ == ColorMode::Eight && (p == 1 || p == 22)) {
        bold_ = p == 1;
      } else if (!rgb && p >= 30 && p <= 37) {
        fg_ = AnsiColorOf[p - 30];
      } else if (mode_ == ColorMode::Sixteen && p >= 90 && p <= 97) {
        fg_ = AnsiColorOf[p - 90] + 8;
      } else if (!rgb && p >= 40 && p <= 47) {
        bg_ = AnsiColorOf[p - 40];
      } else if (rgb && (p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        std::uint32_t value = (n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4];
        int color = -2;
        for (int c = 0; c < 16; ++c) {
          if (PcPalette[c] == value) color = c;
        }
        if (color == -2) Fault("an RGB colour outside the palette");
        (p == 38 ? fg_ : bg_) = color;
        k += 4;
      } else {
        Fault("SGR " + std::to_string(p) + " in this colour mode");
      }
    }
  }

  ColorMode mode_;
  bool bce_;
  std::array<Shown, Rows * Columns> cells_{};
  int row_ = 1, column_ = 1;
  bool behind_ = false;
  int fg_ = -1, bg_ = -1;
  bool bold_ = false;
  bool visible_ = true;
  bool underline_ = false;
  std::string fault_;
};

}  // namespace vrx::fuzz
