// Fixed screens are tables of pieces drawn by one function. A piece is a text at a
// place in one colour pair; a piece in the colour Shaded is drawn as ShadedText.
// A table is written as Pieces and kept, built at compile time, as a PieceTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// A piece as a built table keeps it: its text is `length` bytes of the table's pool
// from `offset`.
struct PackedPiece {
  std::uint8_t row;
  std::uint8_t column;
  std::uint8_t foreground;
  std::uint8_t background;
  std::uint16_t offset;
  std::uint8_t length;
  After after;
};

// A table of pieces with the texts of all in one pool: a Piece holds room for a whole
// row, a PackedPiece eight bytes beside its text's own.
template <std::size_t Count, std::size_t PoolSize>
struct PieceTable {
  std::array<PackedPiece, Count> pieces{};
  std::array<char, PoolSize> pool{};
};

// The pieces of a built table, as DrawPieces walks them.
struct PieceList {
  template <std::size_t Count, std::size_t PoolSize>
  constexpr PieceList(const PieceTable<Count, PoolSize>& table)  // NOLINT: implicit on purpose
      : pieces(table.pieces), pool(table.pool.data()) {}

  std::span<const PackedPiece> pieces;
  const char* pool;
};

consteval std::size_t PoolSizeOf(std::span<const Piece> pieces) {
  std::size_t size = 0;
  for (const Piece& piece : pieces) size += piece.text.View().size();
  return size;
}

// The table built from its Pieces, which need not be kept beside it.
template <const auto& Pieces>
consteval auto PackPieces() {
  constexpr std::size_t poolSize = PoolSizeOf(Pieces);
  static_assert(poolSize <= 0xFFFF, "a table of pieces holds at most 64 KB of text");
  PieceTable<std::size(Pieces), poolSize> table;
  std::size_t offset = 0;
  for (std::size_t at = 0; at < std::size(Pieces); ++at) {
    const Piece& piece = Pieces[at];
    std::string_view text = piece.text.View();
    table.pieces[at] = PackedPiece{piece.row,
                                   piece.column,
                                   piece.foreground,
                                   piece.background,
                                   static_cast<std::uint16_t>(offset),
                                   static_cast<std::uint8_t>(text.size()),
                                   piece.after};
    for (char c : text) table.pool[offset++] = c;
  }
  return table;
}

// Locates each piece, sets its colours and writes it.
void DrawPieces(Console& console, PieceList pieces);

// The same for a table of Pieces, built once at compile time.
template <const auto& Pieces>
void DrawPieces(Console& console) {
  static constexpr auto Table = PackPieces<Pieces>();
  DrawPieces(console, Table);
}

// The colour of each character of a shaded text, by the five-piece rule: the
// indenting blanks and the first visible character light green, the next green,
// the middle dark grey, the next-to-last visible character green, the last visible
// character and any blanks after it light green.
std::uint8_t ShadeOf(std::string_view text, std::size_t index);

// Writes text at the cursor in the five shades, keeping the background.
void ShadedText(Console& console, std::string_view text);

}  // namespace vrx
