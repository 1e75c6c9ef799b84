// The door's run as the program serves it (door/door_run.h): the command line and
// whether standard error is the caller's in; what the door's run cannot record said on
// standard error, and a drop file that puts the caller at the local terminal run there,
// with its own lines.
#pragma once

#include "app/command_line.h"

namespace vrx {

// Whether standard error is the caller's, decided before the command line is read (so
// that not even a wrong option's message reaches a caller) and before anything is
// written.
bool CallerOnStandardError(int argc, char** argv);

// A door's run, or a command line refused where standard error is the caller's.
// Returns the exit status.
int ServeDoor(const CommandLine& line, bool stderrIsCaller);

}  // namespace vrx
