// The personal details form: a framed screen of shaded labels, then 23 answers asked
// in a fixed order. The form checks nothing itself; every rule lives in the editors.
// Nothing is drawn below row 22, so the screen never scrolls.
#include "forms/personal_form.h"

#include <array>
#include <cstdint>

#include "console/pieces.h"
#include "forms/field_table.h"
#include "forms/frame_lines.h"

namespace vrx {

namespace {

constexpr After End = After::LineEnd;

// clang-format off
constexpr Piece PersonalHead[] = {
  { 1,  1, DarkGrey,   "┌  -──────────  -───────────[ "                      },
  { 1, 31, LightGreen, "i"                                                   },
  { 1, 32, Green,      "N"                                                   },
  { 1, 33, DarkGrey,   "FORMATi"                                             },
  { 1, 40, Green,      "O"                                                   },
  { 1, 41, LightGreen, "N"                                                   },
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
  { 5,  1, LightGreen, "R"                                                   },
  { 5,  2, Green,      "E"                                                   },
  { 5,  3, DarkGrey,   "AL NA"                                               },
  { 5,  8, Green,      "M"                                                   },
  { 5,  9, LightGreen, "E"                                                   },
  { 5, 10, DarkGrey,   ":",                                              End },
  { 6,  1, LightGreen, "V"                                                   },
  { 6,  2, Green,      "O"                                                   },
  { 6,  3, DarkGrey,   "iCE NUMB"                                            },
  { 6, 11, Green,      "E"                                                   },
  { 6, 12, LightGreen, "R"                                                   },
  { 6, 13, DarkGrey,   ": (   )   -    ",                                End },
  { 7,  1, LightGreen, "A"                                                   },
  { 7,  2, Green,      "G"                                                   },
  { 7,  3, DarkGrey,   "E:",                                             End },
  { 8,  1, LightGreen, "S"                                                   },
  { 8,  2, Green,      "E"                                                   },
  { 8,  3, DarkGrey,   "X:",                                             End },
  { 9,  1, LightGreen, "T"                                                   },
  { 9,  2, Green,      "Y"                                                   },
  { 9,  3, DarkGrey,   "PE OF MODEM("                                        },
  { 9, 15, Green,      "s"                                                   },
  { 9, 16, LightGreen, ")"                                                   },
  { 9, 17, DarkGrey,   ":",                                              End },
  {10,  1, LightGreen, "A"                                                   },
  {10,  2, Green,      "M"                                                   },
  {10,  3, DarkGrey,   "OUNT OF TiME YOU CAN Gi"                             },
  {10, 26, Green,      "V"                                                   },
  {10, 27, LightGreen, "E"                                                   },
  {10, 28, DarkGrey,   ":",                                              End },
  {11,  1, LightGreen, "H"                                                   },
  {11,  2, Green,      "O"                                                   },
  {11,  3, DarkGrey,   "W MUCH CAN YOU UPLOAD PER WEEK TO A DiSTRO Si"       },
  {11, 48, Green,      "T"                                                   },
  {11, 49, LightGreen, "E"                                                   },
  {11, 50, DarkGrey,   ":",                                              End },
  {12,  1, LightGreen, "D"                                                   },
  {12,  2, Green,      "O"                                                   },
  {12,  3, DarkGrey,   " YOU CALL L"                                         },
  {12, 14, Green,      "D"                                                   },
  {12, 15, LightGreen, "?"                                                   },
  {12, 16, DarkGrey,   ":",                                              End },
  {13,  1, LightGreen, "A"                                                   },
  {13,  2, Green,      "N"                                                   },
  {13,  3, DarkGrey,   "Y OTHER GROUP A"                                     },
  {13, 18, Green,      "F"                                                   },
  {13, 19, LightGreen, "F"                                                   },
  {13, 20, DarkGrey,   ":",                                              End },
  {14,  1, DarkGrey,   "                      ",                         End },
  {15,  1, DarkGrey,   "["                                                   },
  {15,  2, LightGreen, "Y"                                                   },
  {15,  3, Green,      "O"                                                   },
  {15,  4, DarkGrey,   "UR BEST BOAR"                                        },
  {15, 16, Green,      "D"                                                   },
  {15, 17, LightGreen, "S"                                                   },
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
constexpr std::uint8_t LastBoardRow = 21;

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
  DrawPieces(console, PersonalHead);
  for (std::uint8_t row = FirstBoardRow; row <= LastBoardRow; ++row) {
    DrawPieces(console, BoardRow(row));
  }
  DrawPieces(console, PersonalFoot);
  AskFields(console, record, PersonalFields);
}

}  // namespace vrx
