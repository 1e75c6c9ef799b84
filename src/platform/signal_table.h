// The program's signal table: every signal whose default action would end the process
// has a meaning. Interrupt, terminate and hang-up are noted as ending the run; resize,
// stop and continue are noted; a broken pipe and a file grown past its limit are
// ignored, so that the write fails instead; every other one runs the restore routine
// given, removes a half-saved file and then takes its default action (on a stack of
// its own, so that even a stack overflow gets there). Noted signals go as a byte each
// into a self-pipe that the waits wake on. Nothing in a handler allocates.
#pragma once

#include <vector>

namespace vrx {

// Makes the pipe and installs the handlers; `restore` (async-signal-safe, or none) runs
// before a dying signal's default action. False, with errno and no handler installed,
// when the pipe cannot be made.
[[nodiscard]] bool InstallSignalTable(void (*restore)());
// Puts back the handlers that were there before; a broken pipe and a file size limit
// stay ignored.
void UninstallSignalTable();
// The descriptor that becomes readable when a noted signal arrives.
int SignalWakeFd();
// The signals noted since the last call, oldest first; never blocks.
std::vector<int> TakeSignalsNoted();
// The first signal noted that ends the run, or 0; it stays set once noted.
int EndingSignal();
// Stops the process group with the default action of the terminal's stop, as if the
// handler were not there, and returns once the process is continued. The continue
// signal is taken here and never reaches the pipe.
void StopJobAsTerminalStop();
// Raises the signal in the program itself.
void RaiseSignal(int signal);

}  // namespace vrx
