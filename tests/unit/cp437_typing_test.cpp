// What a caller types in a code page 437 session, from a CP437 terminal program and from
// a UTF-8 terminal behind a board that converts only the door's output: each byte
// sequence as the characters it stands for, split anywhere.
#include "terminal/cp437_typing.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"

namespace vrx {
namespace {

// What the key decoder gets, read back as CP437 bytes (it reads UTF-8).
std::string AsCp437(const std::string& utf8) {
  std::string bytes;
  for (std::size_t at = 0; at < utf8.size();) {
    Utf8Char next = DecodeUtf8(utf8, at);
    std::optional<std::uint8_t> byte = Cp437FromCodePoint(next.codePoint);
    bytes += next.Whole() && byte ? static_cast<char>(*byte) : '?';
    at += next.length;
  }
  return bytes;
}

// The bytes fed in every split into two reads, then flushed.
std::string Typed(const std::string& bytes) {
  std::string whole;
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    Cp437Typing typing;
    std::string out = typing.Feed(bytes.substr(0, cut));
    out += typing.Feed(bytes.substr(cut));
    out += typing.Flush();
    if (cut == 0) whole = out;
    EXPECT_EQ(out, whole) << "split after " << cut << " bytes";
  }
  return AsCp437(whole);
}

TEST(Cp437TypingTest, EachByteSequenceIsTheCharacterItStandsFor) {
  struct Case {
    const char* typed;
    const char* keys;
  };
  // clang-format off
  const Case cases[] = {
    {"J\x81rgen",          "J\x81rgen"},       // a CP437 terminal's ü
    {"J\xC3\xBCrgen",      "J\x81rgen"},       // a UTF-8 terminal's ü
    {"\xE2\x96\x88\xDB",   "\xDB\xDB"},        // █ in UTF-8, then in CP437
    {"\xC3",               "\xC3"},            // ├ alone: nothing completes it
    {"\xC3x",              "\xC3x"},           // ├ before a letter
    {"\xC3\x28",           "\xC3("},           // no continuation: ├(
    {"\xE2\x82\xAC",       "\xE2\x82\xAC"},    // €: UTF-8 with no CP437 form, so Γé¼
    {"\xE2\x98\xBA",       "\xE2\x98\xBA"},    // ☺ is a control byte's glyph: Γÿ║
    {"\xC2\xA0\xFF",       "\xFF\xFF"},        // no-break space both ways
    {"\xED\xA0\x80",       "\xED\xA0\x80"},    // a surrogate is no UTF-8: φáÇ
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Typed(c.typed), c.keys) << c.typed;
}

TEST(Cp437TypingTest, TheStartOfACharacterWaitsForItsRest) {
  Cp437Typing typing;
  EXPECT_EQ(typing.Feed("a\xE2\x96"), "a");
  EXPECT_TRUE(typing.Holding());
  EXPECT_EQ(typing.Feed("\x88"), "\xE2\x96\x88");
  EXPECT_FALSE(typing.Holding());
}

}  // namespace
}  // namespace vrx
