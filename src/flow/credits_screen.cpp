// Placeholder until the credits are built.
#include "flow/credits_screen.h"

namespace vrx {

void CreditsScreen(Console& console) {
  console.ClearScreen();
  console.EndProgram(Ending::Credits);
}

}  // namespace vrx
