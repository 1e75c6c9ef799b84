// The closing credit line; it ends the program.
#pragma once

#include "console/console.h"

namespace vrx {

[[noreturn]] void CreditsScreen(Console& console);

}  // namespace vrx
