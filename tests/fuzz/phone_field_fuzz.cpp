// EditPhoneField with any keys: digits land only in the mask's ten digit cells, the
// ")" and the separator are never written, the digits run from the first cell without
// a gap, and each group of the number returned is what its own cells show.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "editor_fixture.h"
#include "fields/phone_field.h"

namespace {

using vrx::fuzz::FuzzInput;

// The digit cells, from the cell the field starts at: three, three and four.
struct Group {
  int first;
  int length;
};
constexpr Group Groups[] = {{0, 3}, {4, 3}, {8, 4}};
constexpr int DigitOffsets[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11};
constexpr const char* Mask = "(   )   -    ";  // from the cell before the start

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); });
}

// The digits the cells of a group show, up to its first cell without one.
std::string GroupCells(const vrx::Screen& screen, int row, int start, Group group) {
  std::string digits;
  for (int offset = group.first; offset < group.first + group.length; ++offset) {
    std::uint8_t ch = screen.At(row, start + offset).ch;
    if (!IsDigit(ch)) break;
    digits += static_cast<char>(ch);
  }
  return digits;
}

// The number's three groups: "(" digits ")" digits "-" digits, or nothing when it has
// another shape.
std::optional<std::array<std::string, 3>> GroupsOf(const std::string& number) {
  std::size_t close = number.find(')');
  std::size_t hyphen = number.find('-');
  if (number.empty() || number[0] != '(' || close == std::string::npos ||
      hyphen == std::string::npos || hyphen < close) {
    return std::nullopt;
  }
  std::array<std::string, 3> groups = {number.substr(1, close - 1),
                                       number.substr(close + 1, hyphen - close - 1),
                                       number.substr(hyphen + 1)};
  for (const std::string& group : groups) {
    if (!AllDigits(group)) return std::nullopt;
  }
  return groups;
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
  // Each of the number's groups is what its own cells show, and the digits run from
  // the first cell without a gap: behind the last digit the digit cells are blank.
  std::optional<std::array<std::string, 3>> groups = GroupsOf(number);
  FUZZ_CHECK(groups.has_value());
  std::size_t shown = 0;
  for (std::size_t i = 0; i < std::size(Groups); ++i) {
    FUZZ_CHECK((*groups)[i] == GroupCells(after, row, start, Groups[i]));
    shown += (*groups)[i].size();
  }
  for (std::size_t i = 0; i < std::size(DigitOffsets); ++i) {
    bool digit = IsDigit(after.At(row, start + DigitOffsets[i]).ch);
    FUZZ_CHECK(digit == (i < shown));
    if (!digit) FUZZ_CHECK(after.At(row, start + DigitOffsets[i]).ch == ' ');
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
