// The block-art logo above the main menu: the group's tag VRX in shaded block
// letters inside a broken orbit with a star. It fills rows 3 to 17 between columns
// 12 and 58 and leaves every cell free that the menu writes.
#pragma once

#include "console/console.h"

namespace vrx {

// Clears the screen and draws the logo row by row, each row ending with a line end;
// rows 1, 2 and 18 stay blank and the cursor is left at row 19, column 1.
void DrawLogo(Console& console);

}  // namespace vrx
