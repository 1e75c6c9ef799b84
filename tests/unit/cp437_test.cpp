// The glyph table both ways, compile-time screen texts and the five-shade rule.
#include <gtest/gtest.h>

#include <set>

#include "console/cp437.h"
#include "console/pieces.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

TEST(Cp437Test, GlyphsOfLandmarkBytes) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  for (Case c : {Case{0x41, U'A'}, Case{0x7F, U'⌂'}, Case{0x84, U'ä'}, Case{0xB0, U'░'},
                 Case{0xC4, U'─'}, Case{0xDA, U'┌'}, Case{0xDB, U'█'}, Case{0xE1, U'ß'},
                 Case{0xFF, U'\u00A0'}, Case{0x01, U'☺'}}) {
    EXPECT_EQ(GlyphOf(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437Test, EveryByteFrom32RoundTripsThroughItsGlyph) {
  std::set<char32_t> seen;
  for (int byte = 0x20; byte < 0x100; ++byte) {
    char32_t glyph = GlyphOf(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice, byte " << byte;
    auto back = Cp437FromCodePoint(glyph);
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
}

TEST(Cp437Test, CodePointsWithoutCp437FormAreRefused) {
  for (char32_t codePoint : {U'€', U'✓', U'ł', U'\U0001F600'}) {
    EXPECT_FALSE(Cp437FromCodePoint(codePoint).has_value());
  }
  EXPECT_EQ(Cp437FromCodePoint(U'⌂'), 0x7F);
}

TEST(Cp437Test, ScreenTextsConvertAtCompileTime) {
  constexpr Cp437Text frame = "└-─┘█▄▀▐▌░▒▓ä";
  static_assert(frame.View().size() == 13);
  EXPECT_EQ(frame.View(), "\xC0-\xC4\xD9\xDB\xDC\xDF\xDE\xDD\xB0\xB1\xB2\x84");
  EXPECT_EQ(Cp437ToUtf8(frame.View()), "└-─┘█▄▀▐▌░▒▓ä");
}

TEST(PiecesTest, ShadedTextFollowsTheFivePieceRule) {
  ScriptedDevice device;
  Console console(device);
  console.Locate(1, 1);
  ShadedText(console, "  BOARD NAME ");
  const Screen& screen = console.GetScreen();
  std::string shades;
  for (int column = 1; column <= 13; ++column)
    shades += "0123456789ABCDEF"[screen.At(1, column).fg];
  // blanks and B light green, O green, ARD NA dark grey, M green, E and blank light green
  EXPECT_EQ(shades, "AAA28888882AA");
  EXPECT_EQ(screen.RowBytes(1, 1, 13), "  BOARD NAME ");
}

TEST(PiecesTest, DrawPiecesPlacesEachPieceInItsColours) {
  static constexpr Piece pieces[] = {
      {2, 5, White, "ab"},
      {2, 7, LightGreen, "c", After::LineEnd, Green},
      {4, 1, Shaded, "HANDLE"},
  };
  ScriptedDevice device;
  Console console(device);
  DrawPieces<pieces>(console);
  const Screen& screen = console.GetScreen();
  EXPECT_EQ(screen.At(2, 5), (Cell{'a', White, Black}));
  EXPECT_EQ(screen.At(2, 7), (Cell{'c', LightGreen, Green}));
  EXPECT_EQ(screen.At(4, 1).fg, LightGreen);
  EXPECT_EQ(screen.At(4, 3).fg, DarkGrey);
  EXPECT_EQ(screen.At(4, 5).fg, Green);
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 7);
}

}  // namespace
}  // namespace vrx
