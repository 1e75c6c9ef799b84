// A form's questions as a table: where each answer is typed, with which editor and
// rule, and which field of the record keeps it. One loop asks them all in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/console.h"
#include "fields/text_field.h"
#include "forms/application_record.h"

namespace vrx {

enum class Editor : std::uint8_t { Text, Phone };

struct FormField {
  std::string ApplicationRecord::*answer;
  std::uint8_t row;
  std::uint8_t column;
  Editor editor;
  std::uint8_t maxLength;  // text fields only
  FieldMode mode;          // text fields only
};

// For each field in order: white echo, the cursor on its first cell, its editor; the
// answer is stored as the editor returned it, before the next field is asked.
void AskFields(Console& console, ApplicationRecord& record, std::span<const FormField> fields);

}  // namespace vrx
