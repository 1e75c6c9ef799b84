// Reading what a program or tmux writes to a terminal: CSI sequences and their
// numbers, and the SGR colour state they set, in the PC colour numbers the
// screen model uses. Shared by the test terminal emulator and the tmux harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "device/presenter.h"

namespace vrx::testing {

// The index of the final byte of the CSI whose parameters start at `from`, or the
// text's size when the text ends first.
inline std::size_t CsiFinal(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
  return end;
}

// A CSI's numbers; ';' and ':' both part them, an empty one is 0, other bytes are skipped.
inline std::vector<int> CsiNumbers(std::string_view parameters) {
  std::vector<int> numbers{0};
  for (char c : parameters) {
    if (c == ';' || c == ':') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// The colour state SGR sets. Colours are PC colour numbers; -1 is the terminal's
// default colour, -2 a colour outside the PC palette.
struct Pen {
  int fg = -1;
  int bg = -1;
  bool bold = false;

  // Bold shows as the bright colour on a terminal of eight colours.
  int ShownForeground() const { return bold && fg >= 0 && fg < 8 ? fg + 8 : fg; }

  // Takes the SGR parameter n[k] with any it carries along; returns how many numbers
  // it took, 0 for a parameter it does not know.
  std::size_t Apply(const std::vector<int>& n, std::size_t k) {
    int p = n[k];
    if (p == 0) return *this = Pen{}, 1;
    if (p == 1 || p == 22) return bold = p == 1, 1;
    if (p >= 30 && p <= 37) return fg = AnsiColorOf[p - 30], 1;
    if (p >= 40 && p <= 47) return bg = AnsiColorOf[p - 40], 1;
    if (p >= 90 && p <= 97) return fg = AnsiColorOf[p - 90] + 8, 1;
    if (p >= 100 && p <= 107) return bg = AnsiColorOf[p - 100] + 8, 1;
    if (p == 39) return fg = -1, 1;
    if (p == 49) return bg = -1, 1;
    if (p != 38 && p != 48) return 0;
    int& color = p == 38 ? fg : bg;
    if (k + 2 < n.size() && n[k + 1] == 5) return color = n[k + 2] < 16 ? n[k + 2] : -2, 3;
    if (k + 4 < n.size() && n[k + 1] == 2) {
      color = FromRgb((n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4]);
      return 5;
    }
    return 0;
  }

  static int FromRgb(int rgb) {
    for (int c = 0; c < 16; ++c) {
      if (PcPalette[c] == static_cast<std::uint32_t>(rgb)) return c;
    }
    return -2;
  }
};

}  // namespace vrx::testing
