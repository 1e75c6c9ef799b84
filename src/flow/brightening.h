// The three colours in which the title and the credit line brighten, dimmest first.
#pragma once

#include <array>

#include "console/color.h"

namespace vrx {

inline constexpr std::array<int, 3> Brightening = {DarkGrey, LightGrey, White};

}  // namespace vrx
