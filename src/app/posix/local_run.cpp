// The local run on a POSIX system: the terminal on standard input and output, in raw
// mode for the run, drawn by terminfo (or as a caller's terminal where it shows code
// page 437).
#include "app/local_run.h"

#include "console/program_end.h"
#include "terminal/posix/terminal_device.h"

namespace vrx {

RunResult RunOnLocalDevice(CellEncoding cells, const ApplicationFolder& folder) {
  try {
    TerminalDevice terminal(cells);
    RunResult result = RunOn(terminal, folder);
    terminal.Close();
    return result;
  } catch (const TerminalUnavailable& refused) {
    throw LocalDeviceUnavailable(refused.what());
  } catch (const ProgramInterrupted& interrupted) {
    return StoppedBeforeTheRun(interrupted.signal);  // before it took the terminal
  }
}

}  // namespace vrx
