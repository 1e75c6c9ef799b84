// The screen picture tool: golden-screen text read back cell by cell, drawn as SVG
// with merged rectangles and the PC palette, and malformed text refused with the line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "tools/screen_svg.h"

namespace vrx::tools {
namespace {

void Set(Screen& screen, int row, int column, std::uint8_t ch, std::uint8_t fg,
         std::uint8_t bg = 0) {
  screen.At(row, column) = Cell{ch, fg, bg};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ScreenToSvg, ReadsBackWhatTheScreenWrote) {
  Screen screen;
  Set(screen, 1, 1, 'A', 15);
  Set(screen, 12, 40, 0xDB, 10, 2);  // █
  Set(screen, 24, 80, 0x01, 12);     // ☺: a control byte shown as its glyph
  Set(screen, 3, 3, ' ', 9, 4);      // a blank keeps its background, not its foreground

  const std::string text = screen.ToText();
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& form : {text, crlf, text.substr(0, text.size() - 1)}) {
    ScreenText picture = ReadScreenText(form);
    EXPECT_EQ(picture.At(1, 1).glyph, U'A');
    EXPECT_EQ(picture.At(1, 1).foreground, 15);
    EXPECT_EQ(picture.At(12, 40).glyph, U'█');
    EXPECT_EQ(picture.At(12, 40).foreground, 10);
    EXPECT_EQ(picture.At(12, 40).background, 2);
    EXPECT_EQ(picture.At(24, 80).glyph, U'☺');
    EXPECT_EQ(picture.At(3, 3).foreground, NoForeground);
    EXPECT_EQ(picture.At(3, 3).background, 4);
    EXPECT_EQ(picture.At(2, 2).foreground, NoForeground);
    EXPECT_EQ(picture.At(2, 2).background, 0);
  }
}

TEST(ScreenToSvg, MergesRunsAndKeepsBlocksOutOfTheFont) {
  Screen screen;
  for (int column = 1; column <= 3; ++column) Set(screen, 1, column, 0xDB, 10, 2);  // ███ on green
  Set(screen, 1, 4, ' ', 7, 2);                                                     // green blank
  Set(screen, 2, 5, 'A', 15);
  Set(screen, 2, 6, '<', 15);
  Set(screen, 2, 7, '&', 7);
  Set(screen, 3, 10, 0xDE, 7);  // ▐
  Set(screen, 3, 11, 0xDE, 7);  // ▐ again: halves are never merged
  Set(screen, 4, 1, 0xDC, 8);   // ▄
  Set(screen, 5, 2, 0xB1, 8);   // ▒

  const std::string svg = RenderSvg(ReadScreenText(screen.ToText()));

  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"384\"", 0),
            0u);
  EXPECT_EQ(Count(svg, "fill=\"#000000\""), 1u) << "black needs no rectangle but the picture's own";
  EXPECT_EQ(Count(svg, "<rect x=\"0\" y=\"0\" width=\"36\" height=\"16\" fill=\"#00AA00\"/>"), 1u);
  EXPECT_EQ(Count(svg, "<rect x=\"0\" y=\"0\" width=\"27\" height=\"16\" fill=\"#55FF55\"/>"), 1u);
  EXPECT_EQ(Count(svg, "<rect x=\"85\" y=\"32\" width=\"5\" height=\"16\" fill=\"#AAAAAA\"/>"), 1u);
  EXPECT_EQ(Count(svg, "<rect x=\"94\" y=\"32\" width=\"5\" height=\"16\" fill=\"#AAAAAA\"/>"), 1u);
  EXPECT_EQ(Count(svg, "<rect x=\"0\" y=\"56\" width=\"9\" height=\"8\" fill=\"#555555\"/>"), 1u);
  EXPECT_EQ(Count(svg, "<pattern id=\"shade2-8\""), 1u);
  EXPECT_EQ(
      Count(svg, "<rect x=\"9\" y=\"64\" width=\"9\" height=\"16\" fill=\"url(#shade2-8)\"/>"), 1u);
  EXPECT_EQ(Count(svg, "<text x=\"36 45\" y=\"28\" fill=\"#FFFFFF\">A&lt;</text>"), 1u);
  EXPECT_EQ(Count(svg, "<text x=\"54\" y=\"28\" fill=\"#AAAAAA\">&amp;</text>"), 1u);
  EXPECT_EQ(Count(svg, "<text"), 2u) << "no block character is drawn with the font";
}

TEST(ScreenToSvg, DrawsEveryColourOfThePalette) {
  const char* palette[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                             "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                             "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  Screen screen;
  for (int colour = 0; colour < 16; ++colour) Set(screen, 1, 2 * colour + 1, 'x', colour);
  for (int colour = 1; colour < 8; ++colour) Set(screen, 2, 2 * colour + 1, ' ', 7, colour);

  const std::string svg = RenderSvg(ReadScreenText(screen.ToText()));
  for (int colour = 0; colour < 16; ++colour) {
    std::string x = std::to_string(18 * colour);
    EXPECT_EQ(
        Count(svg, "<text x=\"" + x + "\" y=\"12\" fill=\"" + palette[colour] + "\">x</text>"), 1u)
        << "foreground " << colour;
  }
  for (int colour = 1; colour < 8; ++colour) {
    std::string x = std::to_string(18 * colour);
    EXPECT_EQ(Count(svg, "<rect x=\"" + x + "\" y=\"16\" width=\"9\" height=\"16\" fill=\"" +
                             palette[colour] + "\"/>"),
              1u)
        << "background " << colour;
  }
}

TEST(ScreenToSvg, RefusesMalformedTextNamingTheLine) {
  Screen screen;
  Set(screen, 1, 1, 'A', 15);
  const std::vector<std::string> good = Lines(screen.ToText());
  ASSERT_EQ(good.size(), 75u);

  struct Case {
    const char* fault;
    std::function<void(std::vector<std::string>&)> spoil;
    const char* message;
  };
  // Lines: 1 "glyphs", 2-25 glyph rows, 26 "foreground", 27-50 its rows, 51 "background", 52-75.
  const std::vector<Case> cases = {
      {"empty text", [](auto& l) { l.clear(); },
       "line 1: the text ends where the heading \"glyphs\" should be"},
      {"wrong heading", [](auto& l) { l[0] = "glyph"; }, "line 1: expected the heading \"glyphs\""},
      {"short glyph row", [](auto& l) { l[5].pop_back(); },
       "line 6: glyph row 5 holds 79 glyphs, not 80"},
      {"long glyph row", [](auto& l) { l[5] += "─"; },
       "line 6: glyph row 5 holds 81 glyphs, not 80"},
      {"glyph with no CP437 byte", [](auto& l) { l[1].replace(0, 1, "€"); },
       "line 2: glyph row 1 holds a character no screen cell shows"},
      {"tab among the glyphs", [](auto& l) { l[1][3] = '\t'; },
       "line 2: glyph row 1 holds a character no screen cell shows"},
      {"bytes that are not UTF-8", [](auto& l) { l[1][3] = '\xFF'; },
       "line 2: glyph row 1 is not UTF-8"},
      {"cut UTF-8 sequence", [](auto& l) { l[1].back() = '\xE2'; },
       "line 2: glyph row 1 is not UTF-8"},
      {"foreground not hex", [](auto& l) { l[26][0] = 'G'; },
       "line 27: foreground row 1, column 1 is neither a hex digit nor '.'"},
      {"dot under a glyph", [](auto& l) { l[26][0] = '.'; },
       "line 27: foreground row 1, column 1 has '.' under a visible glyph"},
      {"short foreground row", [](auto& l) { l[30].pop_back(); },
       "line 31: foreground row 5 holds 79 characters, not 80"},
      {"dot in the background", [](auto& l) { l[74][79] = '.'; },
       "line 75: background row 24, column 80 is not a hex digit"},
      {"missing background heading", [](auto& l) { l.erase(l.begin() + 50); },
       "line 51: expected the heading \"background\""},
      {"cut short", [](auto& l) { l.pop_back(); },
       "line 75: the text ends where background row 24 should be"},
      {"text after the maps", [](auto& l) { l.push_back("extra"); },
       "line 76: more text after the background map"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    c.spoil(lines);
    try {
      ReadScreenText(Join(lines));
      ADD_FAILURE() << c.fault << ": accepted";
    } catch (const ScreenTextError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.fault;
    }
  }
}

}  // namespace
}  // namespace vrx::tools
