// What the applicant picked in the main menu; the driver branches on it twice and
// the application file takes its heading from it.
#pragma once

namespace vrx {

enum class MenuChoice : int {
  Escaped = 0,  // the menu was left with Esc
  Courier = 1,  // "Apply as Tolvane"
  Site = 2,     // "Apply as Slamm Site"
  Member = 3,   // "Apply as VRX Membha"
  Quit = 4,     // "Quit to Dos"
};

}  // namespace vrx
