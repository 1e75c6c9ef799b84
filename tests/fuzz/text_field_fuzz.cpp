// EditTextField with any keys: the text never passes its limit and keeps its mode's
// rule, the echo shows exactly the text, and no cell outside the field changes.
#include <cmath>
#include <limits>

#include "editor_fixture.h"
#include "fields/text_field.h"

namespace {

using vrx::FieldMode;
using vrx::fuzz::FuzzInput;

// clang-format off
constexpr float Modes[] = {
  0, 1, 2, 3, 4, 5, 6, 7,                                // the eight modes
  -1, 8, 2.5f, std::numeric_limits<float>::quiet_NaN(),  // not modes: AsTyped
};
// clang-format on

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool Obeys(float mode, const std::string& text, std::size_t i) {
  char c = text[i];
  if (static_cast<unsigned char>(c) < 32) return false;
  if (mode == 1) return !IsLower(c);
  if (mode == 2) return !IsUpper(c);
  if (mode == 3) return IsDigit(c);
  if (mode == 4) return !IsDigit(c) && !IsLower(c);
  if (mode == 5) return !IsDigit(c) && !IsUpper(c);
  if (mode == 6) return c == 'Y' || c == 'N';
  if (mode == 7) return (i == 0 || text[i - 1] == ' ') ? !IsLower(c) : !IsUpper(c);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // Mostly whole limits as the forms give them, now and then a fraction.
  float maxLength = static_cast<float>(input.Within(1, 30));
  if (input.Byte() % 4 == 0) maxLength -= 0.5f;
  float mode = Modes[input.Byte() % std::size(Modes)];
  int width = static_cast<int>(std::ceil(maxLength));
  int row = input.Within(1, vrx::WindowRows - 1);
  int column = input.Within(1, vrx::ScreenColumns - width);
  int foreground = input.Within(0, vrx::ForegroundCount);
  int background = input.Within(0, vrx::BackgroundCount);

  vrx::ScriptedDevice device;
  vrx::Console console(device);
  vrx::fuzz::FillWithPattern(console);
  console.SetColor(foreground, background);
  console.Locate(row, column);
  vrx::fuzz::TypeRest(device, input);
  vrx::Screen before = console.GetScreen();

  std::string text;
  try {
    text = vrx::EditTextField(console, maxLength, mode);
  } catch (const vrx::ProgramEnd& end) {
    FUZZ_CHECK(end.ending == vrx::Ending::FieldEscape);
    vrx::fuzz::CheckAborted(console.GetScreen());
    return 0;
  }

  const vrx::Screen& after = console.GetScreen();
  FUZZ_CHECK(static_cast<int>(text.size()) <= width);
  for (std::size_t i = 0; i < text.size(); ++i) {
    FUZZ_CHECK(Obeys(mode, text, i));
    vrx::Cell echo{static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(foreground),
                   static_cast<std::uint8_t>(background)};
    FUZZ_CHECK(after.At(row, column + static_cast<int>(i)) == echo);
  }
  vrx::fuzz::CheckOnlyFieldChanged(
      before, after, [&](int r, int c) { return r == row && c >= column && c < column + width; });
  vrx::fuzz::CheckCursorBelow(after, row);
  return 0;
}
