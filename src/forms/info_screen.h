// The group information screen with its animated "Smack it!" banner.
#pragma once

#include "console/console.h"

namespace vrx {

// Draws the screen and runs the banner until Enter is read.
void ShowInfoScreen(Console& console);

}  // namespace vrx
