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

// Thrown by the terminal when a signal asks the program to stop (SIGINT, SIGTERM,
// SIGHUP). It passes through the error trap; main exits with 128 + signal.
struct ProgramInterrupted {
  int signal;
};

}  // namespace vrx
