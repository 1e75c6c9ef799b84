// The opening animation: a three-colour wave (white, light grey, dark grey) lights the
// group's name letter by letter, "Application" brightens below it, and the finished
// title holds. It reads no keys, so whatever is typed meanwhile waits for the menu.
#include "flow/title_reveal.h"

#include <algorithm>
#include <string_view>

#include "flow/brightening.h"

namespace vrx {

namespace {

constexpr std::string_view Title = "Dravel Tolvane Vorn";
constexpr int TitleRow = 10;
constexpr int TitleColumnBefore = 29;  // Title[i], counted from 1, stands in column 29 + i
constexpr int TitleLength = static_cast<int>(Title.size());
constexpr int WaveSteps = TitleLength + 2;

constexpr std::string_view Subtitle = "Application";
constexpr int SubtitleRow = 11;
constexpr int SubtitleColumn = 34;

// The first letter stays lower case until it turns white.
char TitleCharacter(int index, int colour) {
  char c = Title[static_cast<std::size_t>(index - 1)];  // from 1
  if (index == 1 && colour != White) return static_cast<char>(c - 'A' + 'a');
  return c;
}

// The wave stands over Title[step - 2] (white), Title[step - 1] (light grey) and
// Title[step] (dark grey); indices outside the title are left out.
int WaveColour(int index, int step) {
  if (index == step - 2) return White;
  if (index == step - 1) return LightGrey;
  return DarkGrey;
}

void DrawWaveStep(Console& console, int step) {
  int first = std::max(1, step - 2);
  int last = std::min(TitleLength, step);
  console.Locate(TitleRow, TitleColumnBefore + first);
  for (int index = first; index <= last; ++index) {
    int colour = WaveColour(index, step);
    char character = TitleCharacter(index, colour);
    console.SetColor(colour);
    console.Put(std::string_view(&character, 1));
  }
  console.Pause(StepPause);
}

void BrightenSubtitle(Console& console) {
  for (int colour : Brightening) {
    console.Locate(SubtitleRow, SubtitleColumn);
    console.SetColor(colour);
    console.PutLine(Subtitle);
    console.Pause(StepPause);
  }
}

}  // namespace

void TitleReveal(Console& console) {
  for (int step = 1; step <= WaveSteps; ++step) DrawWaveStep(console, step);
  BrightenSubtitle(console);
  console.Pause(HoldPause);
}

}  // namespace vrx
