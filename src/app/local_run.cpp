// The local run's checks and lines, the same on every system.
#include "app/local_run.h"

#include "door/door_run.h"
#include "door/sysop_log.h"
#include "platform/error_lines.h"
#include "platform/system_log.h"

namespace vrx {

int Complain(int status, const std::string& why) {
  WriteErrorLine("vrxapp: " + why);
  return status;
}

namespace {

// The local run's lines: on standard error, or in the system log where standard error
// is a caller's.
class LocalLines {
 public:
  explicit LocalLines(bool stderrIsCaller) : stderrIsCaller_(stderrIsCaller) {
    if (stderrIsCaller_) OpenSystemLog("vrxapp");
  }
  ~LocalLines() {
    if (stderrIsCaller_) CloseSystemLog();
  }
  LocalLines(const LocalLines&) = delete;
  LocalLines& operator=(const LocalLines&) = delete;

  void Say(const std::string& line, bool important) const {
    if (!stderrIsCaller_) {
      Complain(0, line);
      return;
    }
    WriteSystemLog(important, line);
  }
  // Why the run ends, in one line; returns the status.
  int Fail(int status, const std::string& why) const {
    Say(why, true);
    return status;
  }
  // The same, for a run that could not start: a caller on standard error is told so.
  int Refuse(int status, const std::string& why) const {
    Fail(status, why);
    if (stderrIsCaller_) TellTheCallerTheDoorCannotStart(SystemLogListening());
    return status;
  }

 private:
  bool stderrIsCaller_;
};

}  // namespace

// A folder that cannot take the application is found before anyone types an answer.
int RunLocal(const Options& options, const ApplicationFolder& folder, CellEncoding cells,
             bool stderrIsCaller) {
  LocalLines lines(stderrIsCaller);
  if (std::string why = DirectoryProblem(options.directory); !why.empty()) {
    return lines.Refuse(2, why);
  }
  if (std::string why = LocalFolderProblem(folder); !why.empty()) return lines.Refuse(1, why);
  RunResult result;
  try {
    result = RunOnLocalDevice(cells, folder);
  } catch (const LocalDeviceUnavailable& refused) {
    return lines.Refuse(2, refused.what());
  }
  // Below the last screen, now that the terminal is back: where the application went.
  if (!result.savedFile.empty()) lines.Say("saved " + result.savedFile, false);
  if (!result.failure.empty()) lines.Fail(result.status, result.failure);
  return result.status;
}

}  // namespace vrx
