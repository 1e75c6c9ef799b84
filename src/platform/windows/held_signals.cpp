// Windows sends no signals into a save: the console's control handler runs on a
// thread of its own and only sets the event the device waits on, so an ending takes
// effect at the next wait, never inside a save. A file grown past a limit fails its
// write. Both holds are empty here.
#include "platform/held_signals.h"

namespace vrx {

HeldSignals::HeldSignals() : before_{} {}
HeldSignals::~HeldSignals() = default;

FileSizeSignalIgnored::FileSizeSignalIgnored() : before_{} {}
FileSizeSignalIgnored::~FileSizeSignalIgnored() = default;

}  // namespace vrx
