// The opening animation: the group's name lit letter by letter, then "Application".
#pragma once

#include "console/console.h"

namespace vrx {

void TitleReveal(Console& console);

}  // namespace vrx
