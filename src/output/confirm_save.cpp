// The save question drawn over the finished form. The two variants differ in row,
// wording and answer texts; both wait for y or n and ignore every other key.
#include "output/confirm_save.h"

#include "console/pieces.h"

namespace vrx {

namespace {

// clang-format off
constexpr Piece PersonalQuestion[] = {
  {23, 26, LightGreen, "S"},
  {23, 27, Green,      "a"},
  {23, 28, DarkGrey,   "ve application?",  After::LineEnd},
};

constexpr Piece SiteQuestion[] = {
  {21, 26, Shaded,     "Save Application", After::LineEnd},
};
// clang-format on

constexpr auto PersonalQuestionTable = PackPieces<PersonalQuestion>();
constexpr auto SiteQuestionTable = PackPieces<SiteQuestion>();

struct Variant {
  PieceList question;
  int answerRow;
  int answerColumn;
  const char* yes;
  const char* no;
};

// clang-format off
constexpr Variant Personal{PersonalQuestionTable, 23, 44, "Yes", "No "};  // the blank is shown too
constexpr Variant Site    {SiteQuestionTable,     21, 43, "Yes", "No"};
// clang-format on

// Blocks until y or n, in either case; nothing else is taken or shown.
SaveAnswer ReadAnswer(Console& console) {
  for (;;) {
    Key key = console.WaitKey();
    if (key == "y" || key == "Y") return SaveAnswer::Yes;
    if (key == "n" || key == "N") return SaveAnswer::No;
  }
}

}  // namespace

SaveAnswer ConfirmSave(Console& console, SaveVariant variant) {
  const Variant& v = variant == SaveVariant::Site ? Site : Personal;
  DrawPieces(console, v.question);
  console.SetCursorVisible(false);
  SaveAnswer answer = ReadAnswer(console);
  console.SetColor(White);
  console.Locate(v.answerRow, v.answerColumn);
  console.PutLine(answer == SaveAnswer::Yes ? v.yes : v.no);
  console.Present();  // the answer stands before the file is written, however long that takes
  return answer;
}

}  // namespace vrx
