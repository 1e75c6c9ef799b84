// The door's run as the program serves it: the sysop's log opened first, then the
// door's checks and the program on the caller's connection, and one record of the call
// at its end, however it ends. A drop file that puts the caller at the local terminal
// is a local run, with its own lines.
#pragma once

#include "app/command_line.h"

namespace vrx {

// Returns the exit status.
int ServeDoor(const Options& options);

}  // namespace vrx
