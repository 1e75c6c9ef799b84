// The logo as art rows: each row is its glyphs and, under them, one ink letter per
// cell, both starting at LogoFirstColumn, so the art stays readable in the source.
// The rows become pieces at compile time, one piece per run of one ink.
#include "flow/logo_art.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "console/pieces.h"
#include "console/utf8.h"

namespace vrx {

namespace {

constexpr std::uint8_t LogoFirstColumn = 12;

struct ArtRow {
  std::uint8_t row;
  std::string_view glyphs;  // UTF-8, one glyph per cell
  std::string_view inks;    // one letter of Inks per cell; '.' leaves the cell as cleared
};

struct Ink {
  char letter;
  std::uint8_t foreground;
  std::uint8_t background;
};

// clang-format off
constexpr std::array<Ink, 7> Inks = {{
  {'W', White,      Black},  // the lit upper arc of the orbit and its star
  {'w', LightGrey,  Black},  // the lower arc of the orbit
  {'L', LightGreen, Black},  // the tops of the letters
  {'B', LightGreen, Green},  // the faces, shaded from light green into green
  {'g', Green,      Black},  // the edges and the lower part of the letters
  {'d', DarkGrey,   Black},  // depth inside the R
  {'K', Black,      Green},  // the lower right of the V, shaded from the other side
}};

constexpr std::array<ArtRow, 15> LogoRows = {{
    { 3, "                                     ▄▄█████",
         ".....................................WWWWWWW"},
    { 4, "                                  ▄██▀▀   ▄█▄",
         "..................................WWWWW...WWW"},
    { 5, "     ▄▄▄▄▄▄██████████████████▀▀▀▀▀▀     ▀▀███▀",
         ".....WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.....WWWWWW"},
    { 6, "   ▄███▀▀▀▀▀▀                              █",
         "...WWWWWWWWWW..............................W"},
    { 7, " ██▀  ████▌     ▐████ ████████▄  ███▌  ▐███▀█",
         ".WWW..LLLLL.....LLLLL.LLLLLLLLL..LLLL..LLLLWW"},
    { 8, "▓█     ████▌   ▐████  ████  ▀██▌ ▐███  ███▌",
         "WW.....BBBBg...gBBBB..BBBB..gBBL.LBBB..BBBL"},
    { 9, " ▒     ▓▓▓▓▓   ▓▓▓▓▓  ▓▓▓▓░░░▓▓▓  ▐▓▓▓▓▓▓▌ ▄",
         ".W.....BBBBB...BBBBB..BBBBdddBBB..gBBBBBBg.W"},
    {10, "       ▐▒▒▒▒▌ ▐▒▒▒▒▌  ▒▒▒▒▄▄▄▒▒▀   ▐▒▒▒▒▌  █",
         ".......gBBBBg.gBBBBg..BBBBgggBBg...gBBBBg..w"},
    {11, "     ░  ▐░░░░░░░░░▌   ░░░░░▀░░▄    ▐░░░░▌  █",
         ".....w..gBBBBBBBBBg...BBBBdgBBg....gBBBBg..w"},
    {12, "     ▓   ▐     ░░▐          ▐  ▌  ▐      ▌ ██",
         ".....w...gBBBBBKKK....BBBB..gBBg..gBBBBBBg.ww"},
    {13, "     ██▄▄  ▓▓▓▓▓      ▓▓▓▓   ▓▓▓ ▐▓▓▓  ▓▓▓▌ ██",
         ".....wwww..ggggg......gggg...ggg.gggg..gggg.ww"},
    {14, "         █  ▒▒▒       ▒▒▒▒   ▒▒▒ ▒▒▒▌  ▐▒▒▒ ███",
         ".........w..ggg.......gggg...ggg.gggg..gggg.www"},
    {15, "         █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█▀",
         ".........wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {16, "         ░                        ▀▀███████▀",
         ".........w........................wwwwwwwwww"},
    {17, "                                    ▀▀▀▀▀▀",
         "....................................wwwwww"},
}};
// clang-format on

constexpr char Untouched = '.';

consteval const Ink& InkOf(char letter) {
  for (const Ink& ink : Inks) {
    if (ink.letter == letter) return ink;
  }
  throw "logo art uses an ink letter that Inks does not define";
}

// A run of cells in one ink: where it stands and which bytes of its row's glyphs.
struct Run {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  char ink = Untouched;
  std::string_view glyphs;
  bool endsRow = false;
};

// Calls visit(run) for every run, left to right and top to bottom, and checks the
// art: as many glyphs as inks, and nothing but blanks in untouched cells.
template <typename Visit>
consteval void ForEachRun(Visit visit) {
  for (const ArtRow& art : LogoRows) {
    Run run;
    std::size_t runBegin = 0;
    std::size_t at = 0;  // where the current cell's glyph starts
    for (std::size_t cell = 0; cell < art.inks.size(); ++cell) {
      if (at >= art.glyphs.size()) throw "logo art row has fewer glyphs than inks";
      char ink = art.inks[cell];
      if (ink == Untouched && art.glyphs[at] != ' ') throw "logo art glyph without an ink";
      if (ink != run.ink) {
        if (run.ink != Untouched) {
          run.glyphs = art.glyphs.substr(runBegin, at - runBegin);
          visit(run);
        }
        run = Run{art.row, static_cast<std::uint8_t>(LogoFirstColumn + cell), ink, {}, false};
        runBegin = at;
      }
      Utf8Char glyph = DecodeUtf8(art.glyphs, at);
      if (!glyph.Whole()) throw "logo art row is not UTF-8";
      at += glyph.length;
    }
    if (at != art.glyphs.size()) throw "logo art row has more glyphs than inks";
    if (run.ink == Untouched) throw "logo art row ends in an untouched cell";
    run.glyphs = art.glyphs.substr(runBegin, at - runBegin);
    run.endsRow = true;
    visit(run);
  }
}

consteval std::size_t CountRuns() {
  std::size_t count = 0;
  ForEachRun([&count](const Run&) { ++count; });
  return count;
}

constexpr std::size_t LogoRunCount = CountRuns();

consteval std::array<Run, LogoRunCount> FindRuns() {
  std::array<Run, LogoRunCount> runs{};
  std::size_t next = 0;
  ForEachRun([&](const Run& run) { runs[next++] = run; });
  return runs;
}

constexpr std::array<Run, LogoRunCount> LogoRuns = FindRuns();

consteval Piece PieceOf(const Run& run) {
  std::array<char, Cp437Text::Capacity * 4 + 1> utf8{};
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) utf8[i] = run.glyphs[i];
  const Ink& ink = InkOf(run.ink);
  return Piece{run.row,
               run.column,
               ink.foreground,
               Cp437Text(utf8.data()),
               run.endsRow ? After::LineEnd : After::Stay,
               ink.background};
}

template <std::size_t... Index>
consteval std::array<Piece, sizeof...(Index)> MakePieces(std::index_sequence<Index...>) {
  return {PieceOf(LogoRuns[Index])...};
}

constexpr std::array<Piece, LogoRunCount> LogoPieces =
    MakePieces(std::make_index_sequence<LogoRunCount>{});

}  // namespace

void DrawLogo(Console& console) {
  console.ClearScreen();
  console.PutLine();
  console.PutLine();
  DrawPieces<LogoPieces>(console);
  console.PutLine(" ");
}

}  // namespace vrx
