// The run and its endings, as values: the driver's outcome, a signal or hang-up that
// unwound it, a caller's limit.
#include "app/run.h"

#include "console/console.h"
#include "console/program_end.h"
#include "flow/driver.h"
#include "platform/signal_numbers.h"

namespace vrx {

namespace {

// Where a run that saved nothing ended, as the sysop's record names it.
std::string WhereLeft(const Outcome& outcome) {
  switch (outcome.ending) {
    case Ending::MenuEscape:
      return "Esc at the menu";
    case Ending::FieldEscape:
      return "Esc in the form";
    case Ending::SiteDeclined:
      return "N at the save question";
    case Ending::Credits:
      return outcome.choice == MenuChoice::Quit ? "Quit at the menu" : "N at the save question";
    case Ending::Error:
      break;
  }
  return {};
}

RunResult Ended(const Outcome& outcome) {
  RunResult result{outcome.exitStatus, outcome.failure, outcome.savedFile, RunEnd::Declined, {}};
  if (outcome.ending == Ending::Error) {
    result.end = RunEnd::Error;
    result.reason = outcome.failure;
  } else if (!outcome.savedFile.empty()) {
    result.end = RunEnd::Saved;
  } else {
    result.reason = WhereLeft(outcome);
  }
  return result;
}

// A signal's ending (on Windows, the console event or hang-up that stands for one): a
// hang-up, as a connection's end is told, or a stop from outside.
RunResult Interrupted(int signal, const std::string& savedFile) {
  bool hungUp = signal == HangUpSignal;
  return {128 + signal,
          {},
          savedFile,
          hungUp ? RunEnd::HungUp : RunEnd::Stopped,
          hungUp ? "" : "signal " + std::to_string(signal)};
}

}  // namespace

RunResult RunOn(WaitingDevice& device, const ApplicationFolder& folder) {
  Outcome outcome;  // kept outside: a hang-up after the save still names the file
  try {
    if (!device.WaitForRoom())
      return {0, {}, {}, RunEnd::Declined, "Esc at the small-window notice"};
    Console console(device);
    RunProgram(console, folder, outcome);
    return Ended(outcome);
  } catch (const ProgramInterrupted& interrupted) {
    return Interrupted(interrupted.signal, outcome.savedFile);
  } catch (const CallLimitReached& reached) {
    return {static_cast<int>(reached.limit),
            {},
            outcome.savedFile,
            reached.limit == CallLimit::Idle ? RunEnd::Idle : RunEnd::Time,
            {}};
  }
}

RunResult StoppedBeforeTheRun(int signal) {
  return {128 + signal, {}, {}, RunEnd::Stopped, {}};
}

}  // namespace vrx
