// The one-line text editor of every answer that is not a phone number.
#pragma once

#include <string>

#include "console/console.h"

namespace vrx {

// The character and case rule of a text field.
enum class FieldMode : int {
  AsTyped = 0,
  Upper = 1,
  Lower = 2,
  Digits = 3,
  UpperNoDigits = 4,
  LowerNoDigits = 5,
  YesNo = 6,
  TitleCase = 7,
};

// Edits at the cursor in the current colours; returns the accepted characters when
// Enter or Tab is typed. Esc ends the program through AbortToDos.
//
// The length and the mode are single-precision numbers, as the editor has always taken
// them, so that what any value does is fixed: a character is taken while the text is
// shorter than maxLength (2.5 takes three, 0 or a negative length none), and a mode
// that is not one of 1 to 7 exactly (2.5, -1, 8) behaves as AsTyped. The forms pass
// whole numbers and a FieldMode, through the second form.
std::string EditTextField(Console& console, float maxLength, float mode);
std::string EditTextField(Console& console, float maxLength, FieldMode mode);

}  // namespace vrx
