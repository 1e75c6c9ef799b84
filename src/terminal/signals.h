// Signals while the terminal is in use. Every signal whose default action would end
// the process has a meaning here: interrupt, terminate and hang-up end the run; resize,
// stop and continue are acted on; a broken pipe and a file grown past its limit are
// ignored, so that the write fails and goes the ordinary way; every other one puts
// the terminal back, removes a half-saved file and then takes its default action.
// The acted-on ones are only noted in a self-pipe that the device's poll wakes on.
// Nothing here needs a terminal: with none armed, the restore has nothing to do.
#pragma once

#include <vector>

namespace vrx {

// Makes the pipe and installs the handlers. Call once before the terminal changes.
// False, with errno and no handler installed, when the pipe cannot be made.
[[nodiscard]] bool InstallSignalHandlers();
// Puts back the handlers that were there before; a broken pipe and a file size limit
// stay ignored, so that the last messages of the run fail as plain errors too.
void UninstallSignalHandlers();
// The fd that becomes readable when a noted signal arrives.
int SignalPipeFd();
// The signals noted since the last call, oldest first; never blocks.
std::vector<int> TakeNotedSignals();
// The first signal noted that ends the run (interrupt, terminate, hang-up), or 0. It stays
// set once noted, so that nothing afterwards waits on the terminal for long.
int EndingSignalNoted();
// Stops the process group with the default action of the terminal's stop, as if our
// handler were not there, and returns once the process is continued. The continue
// signal is taken here and never reaches the signal pipe. Windows has no jobs to stop:
// it returns at once.
void StopAsTerminalStop();

}  // namespace vrx
