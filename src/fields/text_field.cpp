// The text editor: each key is checked against the field's mode and length, then
// echoed at the cursor. It moves the cursor only along the row the caller chose;
// case rules touch the 26 ASCII letters only, so CP437 bytes 127-255 pass as typed.
#include "fields/text_field.h"

#include "fields/abort_to_dos.h"

namespace vrx {

namespace {

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The mode a float names: only the exact values 1 to 7 mean anything but AsTyped.
FieldMode ModeOf(float mode) {
  for (int value = 1; value <= 7; ++value) {
    if (mode == static_cast<float>(value)) return static_cast<FieldMode>(value);
  }
  return FieldMode::AsTyped;
}

// The first character and every one typed right after a space are capitals.
char TitleCased(char c, const std::string& text) {
  c = LowerAscii(c);
  if (text.empty() || text.back() == ' ') c = UpperAscii(c);
  return c;
}

// The key that a printable character c becomes under the mode; empty when refused.
Key Ruled(FieldMode mode, char c, const std::string& text) {
  switch (mode) {
    case FieldMode::AsTyped:
      return CharKey(c);
    case FieldMode::Upper:
      return CharKey(UpperAscii(c));
    case FieldMode::Lower:
      return CharKey(LowerAscii(c));
    case FieldMode::Digits:
      return IsDigit(c) ? CharKey(c) : Key{};
    case FieldMode::UpperNoDigits:
      return IsDigit(c) ? Key{} : CharKey(UpperAscii(c));
    case FieldMode::LowerNoDigits:
      return IsDigit(c) ? Key{} : CharKey(LowerAscii(c));
    case FieldMode::YesNo: {
      char upper = UpperAscii(c);
      return upper == 'Y' || upper == 'N' ? CharKey(upper) : Key{};
    }
    case FieldMode::TitleCase:
      return CharKey(TitleCased(c, text));
  }
  return CharKey(c);
}

// Blanks the last echoed cell in the current colours and leaves the cursor on it.
void EraseLast(Console& console, std::string& text) {
  if (text.empty()) return;
  text.pop_back();
  console.Locate(console.CursorRow(), console.CursorColumn() - 1);
  console.Put(" ");
  console.Locate(console.CursorRow(), console.CursorColumn() - 1);
}

}  // namespace

std::string EditTextField(Console& console, float maxLength, float mode) {
  const FieldMode rule = ModeOf(mode);
  std::string text;
  console.SetCursorVisible(true);
  for (;;) {
    Key key = console.WaitKey();
    if (IsExtended(key) || key.size() != 1) continue;
    const char c = key[0];
    if (c == Enter || c == Tab) break;
    if (c == Escape) AbortToDos(console);
    if (c == Backspace) {
      EraseLast(console, text);
      continue;
    }
    if (static_cast<unsigned char>(c) < 32) continue;
    key = Ruled(rule, c, text);
    if (key.empty() || !(static_cast<float>(text.size()) < maxLength)) continue;
    text += key;
    console.Put(key);
  }
  console.PutLine();
  return text;
}

std::string EditTextField(Console& console, float maxLength, FieldMode mode) {
  return EditTextField(console, maxLength, static_cast<float>(static_cast<int>(mode)));
}

}  // namespace vrx
