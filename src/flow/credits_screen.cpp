// The closing credit line: the brackets appear with the dark grey text, the text
// brightens to light grey and white one step apart, and the program ends.
#include "flow/credits_screen.h"

#include <string_view>

#include "flow/brightening.h"

namespace vrx {

namespace {

constexpr std::string_view LeftBracket = "-[-";
constexpr std::string_view RightBracket = "-]-";
constexpr std::string_view Credit = "Coded by Tarn";
constexpr int CreditRow = 1;
constexpr int LeftBracketColumn = 1;
constexpr int CreditColumn = 5;
constexpr int RightBracketColumn = 19;

}  // namespace

Ending CreditsScreen(Console& console) {
  console.ClearScreen();
  console.SetCursorVisible(false);
  console.Locate(CreditRow, LeftBracketColumn);
  console.SetColor(DarkGrey);
  console.PutLine(LeftBracket);
  console.Locate(CreditRow, RightBracketColumn);
  console.SetColor(DarkGrey);
  console.PutLine(RightBracket);
  for (int colour : Brightening) {
    console.Locate(CreditRow, CreditColumn);
    console.SetColor(colour);
    console.PutLine(Credit);
    console.Pause(StepPause);
  }
  console.Locate(CreditRow, LeftBracketColumn);
  return console.EndHere(Ending::Credits);
}

}  // namespace vrx
