// The applicant's way out of any field: Esc clears the screen and ends the run.
#pragma once

#include "console/console.h"

namespace vrx {

[[noreturn]] void AbortToDos(Console& console);

}  // namespace vrx
