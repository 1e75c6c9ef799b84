// The broken frame line that closes the information screen's heading and block and
// the personal form: one text, so the three stay alike.
#pragma once

#include "console/cp437.h"

namespace vrx {

inline constexpr Cp437Text FootFrameLine =
    "└-─ ───────────────────────-──────────────────-───────────────  -───────────-─┘";

}  // namespace vrx
