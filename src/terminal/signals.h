// Signals while the terminal is in use. The ones the program acts on (interrupt,
// terminate, hang-up, resize, stop, continue) are only noted in a self-pipe that the
// device's poll wakes on; crash signals put the terminal back and take their default
// action at once.
#pragma once

#include <vector>

namespace vrx {

// Makes the pipe and installs the handlers. Call once before the terminal changes.
// False, with errno and no handler installed, when the pipe cannot be made.
[[nodiscard]] bool InstallSignalHandlers();
// Puts back the handlers that were there before.
void UninstallSignalHandlers();
// The fd that becomes readable when a noted signal arrives.
int SignalPipeFd();
// The signals noted since the last call, oldest first; never blocks.
std::vector<int> TakeNotedSignals();
// Stops the process group with the default action of SIGTSTP, as if our handler were
// not there, and returns once the process is continued. The SIGCONT that continues
// it is taken here and never reaches the signal pipe.
void StopAsTerminalStop();

}  // namespace vrx
