// Placeholder until the personal form is built.
#include "forms/personal_form.h"

#include "fields/text_field.h"

namespace vrx {

void FillPersonalForm(Console& console, ApplicationRecord& record) {
  console.ClearScreen();
  console.Locate(4, 16);
  record.Abbreviation = EditTextField(console, 2, FieldMode::Upper);
}

}  // namespace vrx
