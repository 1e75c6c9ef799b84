// AbortToDos: nothing typed so far is kept; the screen is left blank, light grey on black.
#include "fields/abort_to_dos.h"

namespace vrx {

void AbortToDos(Console& console) {
  console.SetColor(LightGrey, Black);
  console.ClearScreen();
  console.EndProgram(Ending::FieldEscape);
}

}  // namespace vrx
