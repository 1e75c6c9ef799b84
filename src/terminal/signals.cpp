// The terminal's signals through the platform's signal table, with the terminal
// restore as the way back before a dying signal's default action.
#include "terminal/signals.h"

#include "platform/signal_table.h"
#include "terminal/terminal_restore.h"

namespace vrx {

bool InstallSignalHandlers() {
  return InstallSignalTable(RestoreTerminal);
}

void UninstallSignalHandlers() {
  UninstallSignalTable();
}

int SignalPipeFd() {
  return SignalWakeFd();
}

std::vector<int> TakeNotedSignals() {
  return TakeSignalsNoted();
}

int EndingSignalNoted() {
  return EndingSignal();
}

void StopAsTerminalStop() {
  StopJobAsTerminalStop();
}

}  // namespace vrx
