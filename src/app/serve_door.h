// The door's run as the program serves it (door/door_run.h): the command line and
// whether standard error is the caller's in, the exit status out; a drop file that puts
// the caller at the local terminal is run there, with the local run's own lines.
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
