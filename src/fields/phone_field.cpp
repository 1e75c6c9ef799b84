// The phone editor writes digits into the cells of a mask the form has drawn, and
// steps over the mask's ")" and separator by itself, so it never writes over them.
// The number it returns is built from the digits alone, never from the screen.
#include "fields/phone_field.h"

#include "fields/abort_to_dos.h"

namespace vrx {

namespace {

constexpr std::size_t PhoneDigits = 10;

bool IsDigit(const Key& key) {
  return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}

// The digit count after which the cursor has stepped over a mask character.
bool BehindSeparator(std::size_t count) {
  return count == 3 || count == 6;
}

void MoveLeft(Console& console) {
  console.Locate(console.CursorRow(), console.CursorColumn() - 1);
}
void MoveRight(Console& console) {
  console.Locate(console.CursorRow(), console.CursorColumn() + 1);
}

void EraseLast(Console& console, std::string& digits) {
  if (digits.empty()) return;
  if (BehindSeparator(digits.size())) MoveLeft(console);
  digits.pop_back();
  MoveLeft(console);
  console.Put(" ");
  MoveLeft(console);
}

void AddDigit(Console& console, std::string& digits, const Key& digit) {
  if (digits.size() == PhoneDigits) return;
  digits += digit;
  console.Put(digit);
  if (BehindSeparator(digits.size())) MoveRight(console);
}

// Each group holds only the digits typed for its own place: a short number stays short.
std::string PhoneNumber(const std::string& digits) {
  auto group = [&](std::size_t from, std::size_t length) {
    return from < digits.size() ? digits.substr(from, length) : std::string();
  };
  return "(" + group(0, 3) + ")" + group(3, 3) + "-" + group(6, 4);
}

}  // namespace

std::string EditPhoneField(Console& console) {
  std::string digits;
  console.SetCursorVisible(true);
  for (;;) {
    Key key = console.WaitKey();
    if (key == CharKey(Enter) || key == CharKey(Tab)) break;
    if (key == CharKey(Escape)) AbortToDos(console);
    if (key == CharKey(Backspace)) EraseLast(console, digits);
    if (IsDigit(key)) AddDigit(console, digits, key);
  }
  console.PutLine();
  return PhoneNumber(digits);
}

}  // namespace vrx
