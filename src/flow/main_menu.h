// The block-art logo and the highlight-bar menu that yields the MenuChoice.
#pragma once

#include "console/console.h"
#include "forms/menu_choice.h"

namespace vrx {

inline constexpr int MenuItemCount = 4;
inline constexpr int MenuTopRow = 15;
inline constexpr int MenuColumn = 22;

MenuChoice MainMenu(Console& console);

}  // namespace vrx
