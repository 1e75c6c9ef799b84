// How a run ends. EndProgram unwinds to the driver with one of these values instead
// of leaving the process, so that main can put the terminal back and tests can see it.
#pragma once

namespace vrx {

enum class Ending {
  MenuEscape,    // Esc in the main menu: logo and menu stay on the screen
  Credits,       // the credit line was shown
  FieldEscape,   // Esc in a field: AbortToDos cleared the screen
  SiteDeclined,  // N at the site save question
  Error,         // the error trap showed its message
};

// Thrown by EndProgram; caught only by the driver. Not a std::exception on purpose:
// the error trap catches those, and an ending is not an error.
struct ProgramEnd {
  Ending ending;
};

// The limits a board sets on a caller's connection; the values are the exit statuses.
enum class CallLimit {
  Idle = 3,  // nothing was typed for the idle limit
  Time = 4,  // the caller's time ran out
};

// Thrown by a caller's connection when one of its limits ends the call. Like
// ProgramInterrupted it passes through the error trap; main exits with the limit's status.
struct CallLimitReached {
  CallLimit limit;
};

// Thrown by the terminal when a signal asks the program to stop (an interrupt, a
// terminate or a hang-up, numbered as the platform numbers them on every system, with
// Windows' console events among them). It passes through the error trap; main exits
// with 128 + signal.
struct ProgramInterrupted {
  int signal;
};

}  // namespace vrx
