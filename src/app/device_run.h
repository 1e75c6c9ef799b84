// The program run on a device, whichever it is (the local terminal, the console window,
// a caller's connection), and how the run ended, as main reports it: the exit status,
// the file saved and the sysop's record of it.
#pragma once

#include <string>

#include "console/console.h"
#include "door/call_record.h"
#include "flow/driver.h"
#include "output/application_file.h"
#include "platform/signal_numbers.h"

namespace vrx {

struct RunResult {
  int status = 0;
  std::string failure;
  std::string savedFile;
  CallEnd end = CallEnd::Declined;
  std::string reason;  // where a caller who declined left, or what failed
};

// Where a run that saved nothing ended, as the sysop's record names it.
inline std::string WhereLeft(const Outcome& outcome) {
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

inline RunResult Ended(const Outcome& outcome) {
  RunResult result{outcome.exitStatus, outcome.failure, outcome.savedFile, CallEnd::Declined, {}};
  if (outcome.ending == Ending::Error) {
    result.end = CallEnd::Error;
    result.reason = outcome.failure;
  } else if (!outcome.savedFile.empty()) {
    result.end = CallEnd::Saved;
  } else {
    result.reason = WhereLeft(outcome);
  }
  return result;
}

// A signal's ending (on Windows, the console event or hang-up that stands for one): a
// hang-up, as a connection's end is told, or a stop from outside.
inline RunResult Interrupted(int signal, const std::string& savedFile) {
  bool hungUp = signal == HangUpSignal;
  return {128 + signal,
          {},
          savedFile,
          hungUp ? CallEnd::HungUp : CallEnd::Stopped,
          hungUp ? "" : "signal " + std::to_string(signal)};
}

// The program on `device`, from the small-window notice to its ending.
template <class OpenDevice>
RunResult RunOn(OpenDevice& device, const ApplicationFolder& folder) {
  Outcome outcome;  // kept outside: a hang-up after the save still names the file
  try {
    if (!device.WaitForRoom())
      return {0, {}, {}, CallEnd::Declined, "Esc at the small-window notice"};
    Console console(device);
    RunProgram(console, folder, outcome);
    return Ended(outcome);
  } catch (const ProgramInterrupted& interrupted) {
    return Interrupted(interrupted.signal, outcome.savedFile);
  } catch (const CallLimitReached& reached) {
    return {static_cast<int>(reached.limit),
            {},
            outcome.savedFile,
            reached.limit == CallLimit::Idle ? CallEnd::Idle : CallEnd::Time,
            {}};
  }
}

}  // namespace vrx
