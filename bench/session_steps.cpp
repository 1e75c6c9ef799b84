// Each step types ahead and reads until the next screen's marker, then until quiet.
#include "session_steps.h"

#include <string>

namespace vrx::bench {

// The title never stands still for longer than its 500 ms hold; the menu is the first
// screen that waits.
std::vector<Chunk> WaitForMenu(PtySession& pty) {
  return pty.ReadUntilQuiet(milliseconds(800), milliseconds(20000));
}

void GoToFirstField(PtySession& pty) {
  pty.Write("\r\r");
  pty.ReadUntilShown(FormMarker, milliseconds(100), milliseconds(20000));
}

void GoToSaveQuestion(PtySession& pty, int fieldsLeft) {
  pty.Write(std::string(static_cast<std::size_t>(fieldsLeft), '\r'));
  pty.ReadUntilShown(SaveMarker, milliseconds(100), milliseconds(20000));
}

}  // namespace vrx::bench
