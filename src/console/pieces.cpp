// Drawing tables of pieces and shaded labels.
#include "console/pieces.h"

namespace vrx {

void DrawPieces(Console& console, PieceList pieces) {
  for (const PackedPiece& piece : pieces.pieces) {
    std::string_view text(pieces.pool + piece.offset, piece.length);
    console.Locate(piece.row, piece.column);
    if (piece.foreground == Shaded) {
      console.SetColor(console.Foreground(), piece.background);
      ShadedText(console, text);
    } else {
      console.SetColor(piece.foreground, piece.background);
      console.Put(text);
    }
    if (piece.after == After::LineEnd) console.PutLine();
  }
}

std::uint8_t ShadeOf(std::string_view text, std::size_t index) {
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  if (first == std::string_view::npos) return LightGreen;
  if (index <= first) return LightGreen;
  if (index >= last) return LightGreen;
  if (index == first + 1 || index + 1 == last) return Green;
  return DarkGrey;
}

void ShadedText(Console& console, std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::uint8_t shade = ShadeOf(text, start);
    std::size_t end = start + 1;
    while (end < text.size() && ShadeOf(text, end) == shade) ++end;
    console.SetColor(shade);
    console.Put(text.substr(start, end - start));
    start = end;
  }
}

}  // namespace vrx
