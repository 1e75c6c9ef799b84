// The personal details form: a framed screen of shaded labels, then 23 answers asked
// in a fixed order. The form checks nothing itself; every rule lives in the editors.
// Nothing is drawn below row 22, so the screen never scrolls.
#include "forms/personal_form.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "console/pieces.h"
#include "forms/field_table.h"
#include "forms/frame_lines.h"

namespace vrx {

namespace {

constexpr After End = After::LineEnd;

// clang-format off
constexpr Piece PersonalHead[] = {
  { 1,  1, DarkGrey,   "┌  -──────────  -───────────[ "                      },
  { 1, 31, Shaded,     "iNFORMATiON"                                         },
  { 1, 42, DarkGrey,   " ]─- ─--────────────────────────  ─-─┐",         End },
  { 2,  1, DarkGrey,   "",                                               End },
  { 3,  1, LightGreen, "H"                                                   },
  { 3,  2, Green,      "A"                                                   },
  { 3,  3, DarkGrey,   "NDLE:",                                          End },
  { 4,  1, LightGreen, "2 L"                                                 },
  { 4,  4, Green,      "E"                                                   },
  { 4,  5, DarkGrey,   "TTER AB"                                             },
  { 4, 12, Green,      "B"                                                   },
  { 4, 13, LightGreen, "."                                                   },
  { 4, 14, DarkGrey,   ":",                                              End },
  { 5,  1, Shaded,     "REAL NAME"                                           },
  { 5, 10, DarkGrey,   ":",                                              End },
  { 6,  1, Shaded,     "VOiCE NUMBER"                                        },
  { 6, 13, DarkGrey,   ": (   )   -    ",                                End },
  { 7,  1, LightGreen, "A"                                                   },
  { 7,  2, Green,      "G"                                                   },
  { 7,  3, DarkGrey,   "E:",                                             End },
  { 8,  1, LightGreen, "S"                                                   },
  { 8,  2, Green,      "E"                                                   },
  { 8,  3, DarkGrey,   "X:",                                             End },
  { 9,  1, Shaded,     "TYPE OF MODEM(s)"                                    },
  { 9, 17, DarkGrey,   ":",                                              End },
  {10,  1, Shaded,     "AMOUNT OF TiME YOU CAN GiVE"                         },
  {10, 28, DarkGrey,   ":",                                              End },
  {11,  1, Shaded,     "HOW MUCH CAN YOU UPLOAD PER WEEK TO A DiSTRO SiTE"   },
  {11, 50, DarkGrey,   ":",                                              End },
  {12,  1, Shaded,     "DO YOU CALL LD?"                                     },
  {12, 16, DarkGrey,   ":",                                              End },
  {13,  1, Shaded,     "ANY OTHER GROUP AFF"                                 },
  {13, 20, DarkGrey,   ":",                                              End },
  {14,  1, DarkGrey,   "                      ",                         End },
  {15,  1, DarkGrey,   "["                                                   },
  {15,  2, Shaded,     "YOUR BEST BOARDS"                                    },
  {15, 18, DarkGrey,   "]",                                              End },
};

// Rows 16 to 21: a best board's name and number, the same pieces on each row.
constexpr std::array<Piece, 6> BoardRow(std::uint8_t row) {
  return {{
    {row,  1, LightGreen, "           N"                        },
    {row, 13, Green,      "A"                                   },
    {row, 14, DarkGrey,   "ME:                          "       },
    {row, 43, LightGreen, "N"                                   },
    {row, 44, Green,      "U"                                   },
    {row, 45, DarkGrey,   "MBER (   )   -",                 End },
  }};
}
constexpr std::uint8_t FirstBoardRow = 16;
constexpr std::size_t BoardRowCount = 6;
constexpr std::size_t PiecesOfABoardRow = 6;

template <std::size_t... Index>
consteval std::array<Piece, sizeof...(Index)> BoardRowsOf(std::index_sequence<Index...>) {
  return {BoardRow(static_cast<std::uint8_t>(FirstBoardRow + Index / PiecesOfABoardRow))
              [Index % PiecesOfABoardRow]...};
}
constexpr auto BoardRows =
    BoardRowsOf(std::make_index_sequence<BoardRowCount * PiecesOfABoardRow>{});

constexpr Piece PersonalFoot[] = {
  {22,  1, DarkGrey,   FootFrameLine,                                                                      End },
};

using R = ApplicationRecord;
constexpr auto Text = Editor::Text;
constexpr auto Phone = Editor::Phone;

constexpr FormField PersonalFields[] = {
  {&R::Handle,             3,  9, Text,  20, FieldMode::TitleCase },
  {&R::Abbreviation,       4, 16, Text,   2, FieldMode::Upper     },
  {&R::RealName,           5, 12, Text,  20, FieldMode::TitleCase },
  {&R::VoiceNumber,        6, 16, Phone,  0, FieldMode::AsTyped   },
  {&R::Age,                7,  6, Text,   2, FieldMode::Digits    },
  {&R::Sex,                8,  6, Text,   6, FieldMode::TitleCase },
  {&R::ModemTypes,         9, 19, Text,  30, FieldMode::AsTyped   },
  {&R::TimeToGive,        10, 30, Text,  10, FieldMode::TitleCase },
  {&R::UploadsPerWeek,    11, 52, Text,  10, FieldMode::AsTyped   },
  {&R::CallsLongDistance, 12, 18, Text,   3, FieldMode::TitleCase },
  {&R::OtherAffiliations, 13, 22, Text,  30, FieldMode::AsTyped   },
  {&R::BoardName1,        16, 18, Text,  24, FieldMode::AsTyped   },
  {&R::BoardNumber1,      16, 51, Phone,  0, FieldMode::AsTyped   },
  {&R::BoardName2,        17, 18, Text,  24, FieldMode::AsTyped   },
  {&R::BoardNumber2,      17, 51, Phone,  0, FieldMode::AsTyped   },
  {&R::BoardName3,        18, 18, Text,  24, FieldMode::AsTyped   },
  {&R::BoardNumber3,      18, 51, Phone,  0, FieldMode::AsTyped   },
  {&R::BoardName4,        19, 18, Text,  24, FieldMode::AsTyped   },
  {&R::BoardNumber4,      19, 51, Phone,  0, FieldMode::AsTyped   },
  {&R::BoardName5,        20, 18, Text,  24, FieldMode::AsTyped   },
  {&R::BoardNumber5,      20, 51, Phone,  0, FieldMode::AsTyped   },
  {&R::BoardName6,        21, 18, Text,  24, FieldMode::AsTyped   },
  {&R::BoardNumber6,      21, 51, Phone,  0, FieldMode::AsTyped   },
};
// clang-format on

}  // namespace

void FillPersonalForm(Console& console, ApplicationRecord& record) {
  console.ClearScreen();
  DrawPieces<PersonalHead>(console);
  DrawPieces<BoardRows>(console);
  DrawPieces<PersonalFoot>(console);
  AskFields(console, record, PersonalFields);
}

}  // namespace vrx
