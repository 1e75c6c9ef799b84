// Placeholder until the logo and menu are built: Enter picks the first item, Esc leaves.
#include "flow/main_menu.h"

namespace vrx {

MenuChoice MainMenu(Console& console) {
  for (;;) {
    Key key = console.WaitKey();
    if (key == CharKey(Enter)) return MenuChoice::Courier;
    if (key == CharKey(Escape)) return MenuChoice::Escaped;
  }
}

}  // namespace vrx
