// The driver: start-up, the fixed order of the stages, the two branches on the menu
// choice, and the one error trap. It returns how the run ended instead of exiting.
#pragma once

#include <string>

#include "console/console.h"
#include "forms/application_record.h"
#include "forms/menu_choice.h"
#include "output/application_file.h"

namespace vrx {

inline constexpr const char* ErrorTrapMessage =
    "You idiot!, an error has occured on this Draviel Tolvane Vorn App!.";

struct Outcome {
  Ending ending = Ending::Error;
  int exitStatus = 1;     // 0 for every ending the applicant chose, 1 after an error
  std::string failure;    // what failed and why, when the error trap ended the run
  std::string savedFile;  // the full path of the application file written, if one was
  MenuChoice choice = MenuChoice::Escaped;
  ApplicationRecord record;
};

// Runs the whole program on the console, saving into the folder as it says.
// ProgramInterrupted passes through.
Outcome RunProgram(Console& console, const ApplicationFolder& folder = {});
// The same, filling in `outcome` as the run goes: an ending that passes through
// (ProgramInterrupted, CallLimitReached) leaves in it what was done before, the file
// already saved among it.
void RunProgram(Console& console, const ApplicationFolder& folder, Outcome& outcome);

}  // namespace vrx
