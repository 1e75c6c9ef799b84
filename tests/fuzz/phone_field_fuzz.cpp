// EditPhoneField with any keys: digits land only in the mask's ten digit cells, the
// ")" and the separator are never written, and the number returned is the one the
// cells show, grouped by its brackets and hyphen.
#include "editor_fixture.h"
#include "fields/phone_field.h"

namespace {

using vrx::fuzz::FuzzInput;

constexpr int DigitOffsets[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11};
constexpr const char* Mask = "(   )   -    ";  // from the cell before the start

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// The digits the cells show, in order, up to the first cell without one.
std::string ShownDigits(const vrx::Screen& screen, int row, int start) {
  std::string digits;
  for (int offset : DigitOffsets) {
    std::uint8_t ch = screen.At(row, start + offset).ch;
    if (!IsDigit(ch)) break;
    digits += static_cast<char>(ch);
  }
  return digits;
}

std::string Grouped(const std::string& digits) {
  auto group = [&](std::size_t from, std::size_t length) {
    return from < digits.size() ? digits.substr(from, length) : std::string();
  };
  return "(" + group(0, 3) + ")" + group(3, 3) + "-" + group(6, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  int row = input.Within(1, vrx::WindowRows - 1);
  int start = input.Within(2, vrx::ScreenColumns - 12 - 1);

  vrx::ScriptedDevice device;
  vrx::Console console(device);
  vrx::fuzz::FillWithPattern(console);
  console.SetColor(vrx::DarkGrey, vrx::Black);
  console.Locate(row, start - 1);
  console.Put(Mask);
  console.SetColor(vrx::White, vrx::Black);
  console.Locate(row, start);
  vrx::fuzz::TypeRest(device, input);
  vrx::Screen before = console.GetScreen();

  std::string number;
  try {
    number = vrx::EditPhoneField(console);
  } catch (const vrx::ProgramEnd& end) {
    FUZZ_CHECK(end.ending == vrx::Ending::FieldEscape);
    vrx::fuzz::CheckAborted(console.GetScreen());
    return 0;
  }

  const vrx::Screen& after = console.GetScreen();
  std::string digits = ShownDigits(after, row, start);
  FUZZ_CHECK(number == Grouped(digits));
  // Behind the last digit the digit cells are blank again.
  for (std::size_t i = digits.size(); i < std::size(DigitOffsets); ++i) {
    FUZZ_CHECK(after.At(row, start + DigitOffsets[i]).ch == ' ');
  }
  vrx::fuzz::CheckOnlyFieldChanged(before, after, [&](int r, int c) {
    if (r != row) return false;
    for (int offset : DigitOffsets) {
      if (c == start + offset) return true;
    }
    return false;
  });
  vrx::fuzz::CheckCursorBelow(after, row);
  return 0;
}
