// The local run's checks and lines, the same on every system.
#include "app/local_run.h"

#include <cstdio>

#include "door/door_run.h"

namespace vrx {

namespace {

// One line on standard error, in the program's name.
void Say(const std::string& text) {
  std::fputs(("vrxapp: " + text + "\n").c_str(), stderr);
}

}  // namespace

int Complain(int status, const std::string& why) {
  Say(why);
  return status;
}

// A folder that cannot take the application is found before anyone types an answer.
int RunLocal(const Options& options, const ApplicationFolder& folder, CellEncoding cells) {
  if (std::string why = DirectoryProblem(options.directory); !why.empty()) return Complain(2, why);
  if (std::string why = ApplicationFolderProblem(folder); !why.empty()) return Complain(1, why);
  RunResult result;
  try {
    result = RunOnLocalDevice(cells, folder);
  } catch (const LocalDeviceUnavailable& refused) {
    return Complain(2, refused.what());
  }
  // Below the last screen, now that the terminal is back: where the application went.
  // A caller's connection has no such place: a super-server may hand it standard error.
  if (!result.savedFile.empty()) {
    Say("saved " + result.savedFile);
  }
  if (!result.failure.empty()) Complain(result.status, result.failure);
  return result.status;
}

}  // namespace vrx
