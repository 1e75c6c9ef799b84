// The telephone number editor: digits typed into the "(   )   -    " mask.
#pragma once

#include <string>

#include "console/console.h"

namespace vrx {

// Edits from the cursor, the first blank behind the mask's "("; returns the number
// as "(" + digits 1-3 + ")" + digits 4-6 + "-" + digits 7-10.
std::string EditPhoneField(Console& console);

}  // namespace vrx
