// Placeholder until the information screen is built.
#include "forms/info_screen.h"

namespace vrx {

void ShowInfoScreen(Console& console) { console.ClearScreen(); }

}  // namespace vrx
