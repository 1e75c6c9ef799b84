// Windows sends no signals into a save: the console's control handler runs on a
// thread of its own and only sets the event the device waits on (or notes the ending
// in the signal table's pipe), so an ending takes effect at the next wait, never inside
// a save. A file grown past a limit fails its write, as does a send to a peer that has
// gone, and there are no jobs to stop. Every hold is empty here.
#include "platform/held_signals.h"

namespace vrx {

HeldSignals::HeldSignals() : before_{} {}
HeldSignals::~HeldSignals() = default;
void HoldSignalsToTheEnd() {}

FileSizeSignalIgnored::FileSizeSignalIgnored() : before_{} {}
FileSizeSignalIgnored::~FileSizeSignalIgnored() = default;

BrokenPipeSignalIgnored::BrokenPipeSignalIgnored() : before_{} {}
BrokenPipeSignalIgnored::~BrokenPipeSignalIgnored() = default;

TerminalStopHeld::TerminalStopHeld() : before_{} {}
TerminalStopHeld::~TerminalStopHeld() = default;

}  // namespace vrx
