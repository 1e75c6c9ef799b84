// Placeholder until the save question is built.
#include "output/confirm_save.h"

namespace vrx {

SaveAnswer ConfirmSave(Console& console, SaveVariant) {
  for (;;) {
    Key key = console.WaitKey();
    if (key == "y" || key == "Y") return SaveAnswer::Yes;
    if (key == "n" || key == "N") return SaveAnswer::No;
  }
}

}  // namespace vrx
