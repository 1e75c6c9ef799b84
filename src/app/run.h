// The program run on a device, whichever it is (the local terminal, the console window,
// a caller's connection), and how the run ended: the exit status, the file saved, and
// for a caller's record how it ended and why.
#pragma once

#include <string>

#include "device/waiting_device.h"
#include "output/application_file.h"

namespace vrx {

// How a run ended, beyond its status.
enum class RunEnd {
  Saved,     // an application was written
  Declined,  // left without saving: N at the question, Esc, Quit
  HungUp,    // the connection closed
  Idle,      // nothing was typed for the idle limit
  Time,      // the caller's time ran out
  Stopped,   // a signal from outside
  Error,     // the program failed on the way
};

struct RunResult {
  int status = 0;
  std::string failure;
  std::string savedFile;
  RunEnd end = RunEnd::Declined;
  std::string reason;  // where a run that declined left, or what failed or stopped it
};

// The program on `device`, from the small-window notice to its ending.
RunResult RunOn(WaitingDevice& device, const ApplicationFolder& folder);

// A signal's ending before the run began (told to stop while waiting for the terminal).
RunResult StoppedBeforeTheRun(int signal);

}  // namespace vrx
