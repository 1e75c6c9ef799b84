// Fixed screens are tables of pieces drawn by one function. A piece is a text at a
// place in one colour pair; a piece in the colour Shaded is drawn as ShadedText.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/color.h"
#include "console/console.h"
#include "console/cp437.h"

namespace vrx {

// Colour of a piece drawn with the five-shade rule of ShadedText.
inline constexpr std::uint8_t Shaded = 0xFF;

enum class After : std::uint8_t { Stay, LineEnd };  // Put, or PutLine

struct Piece {
  std::uint8_t row;
  std::uint8_t column;
  std::uint8_t foreground;
  Cp437Text text;
  After after = After::Stay;
  std::uint8_t background = Black;
};

// Locates each piece, sets its colours and writes it.
void DrawPieces(Console& console, std::span<const Piece> pieces);

// The colour of each character of a shaded text, by the five-piece rule: the
// indenting blanks and the first visible character light green, the next green,
// the middle dark grey, the next-to-last visible character green, the last visible
// character and any blanks after it light green.
std::uint8_t ShadeOf(std::string_view text, std::size_t index);

// Writes text at the cursor in the five shades, keeping the background.
void ShadedText(Console& console, std::string_view text);

}  // namespace vrx
