// The one loop that walks a form's field table.
#include "forms/field_table.h"

#include "console/color.h"
#include "fields/phone_field.h"

namespace vrx {

namespace {

std::string Ask(Console& console, const FormField& field) {
  if (field.editor == Editor::Phone) return EditPhoneField(console);
  return EditTextField(console, field.maxLength, field.mode);
}

}  // namespace

void AskFields(Console& console, ApplicationRecord& record, std::span<const FormField> fields) {
  for (const FormField& field : fields) {
    console.SetColor(White);
    console.Locate(field.row, field.column);
    record.*field.answer = Ask(console, field);
  }
}

}  // namespace vrx
