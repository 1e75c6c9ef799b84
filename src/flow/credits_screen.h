// The closing credit line; it ends the program, the last stage of every path that
// shows it, so that the driver takes its ending as it returns.
#pragma once

#include "console/console.h"

namespace vrx {

[[nodiscard]] Ending CreditsScreen(Console& console);

}  // namespace vrx
