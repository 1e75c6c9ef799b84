// The program as the door runs it, and the run's ending in the record's words.
#include "app/serve_door.h"

#include <variant>

#include "app/local_run.h"
#include "app/run.h"
#include "door/door_run.h"
#include "door/sysop_log.h"

namespace vrx {

namespace {

CallEnd CallEndOf(RunEnd end) {
  switch (end) {
    case RunEnd::Saved:
      return CallEnd::Saved;
    case RunEnd::Declined:
      return CallEnd::Declined;
    case RunEnd::HungUp:
      return CallEnd::HungUp;
    case RunEnd::Idle:
      return CallEnd::Idle;
    case RunEnd::Time:
      return CallEnd::Time;
    case RunEnd::Stopped:
      return CallEnd::Stopped;
    case RunEnd::Error:
      break;
  }
  return CallEnd::Error;
}

// A door's folder holds other callers' applications.
class ProgramAtTheDoor : public DoorProgram {
 public:
  explicit ProgramAtTheDoor(const Options& options)
      : folder_(CallerFolder(options.directory, options.fileMode, BoundOf(options))) {}

  std::string FolderProblem() override { return ApplicationFolderProblem(folder_); }

  int Run(ConnectionDevice& connection, CallRecord& record) override {
    // Once the stages are over nothing more is saved: the caller's place goes before the
    // connection's close tells the caller, and the next one, that the call has ended.
    struct PlaceGivenUp {
      CallerPlace* place;
      ~PlaceGivenUp() {
        if (place) place->GiveUp();
      }
    } givenUp{folder_.place.get()};
    RunResult result = RunOn(connection, folder_);
    record.end = CallEndOf(result.end);
    record.reason = result.reason;
    record.file = result.savedFile;
    return result.status;
  }

  const ApplicationFolder& Folder() const { return folder_; }

 private:
  ApplicationFolder folder_;
};

}  // namespace

bool CallerOnStandardError(int argc, char** argv) {
  return StandardErrorIsCallerAtStart(NamesACallersConnection(argc, argv));
}

int ServeDoor(const CommandLine& line, bool stderrIsCaller) {
  const Options& options = line.options;
  ProgramAtTheDoor program(options);
  DoorRequest request;
  request.stderrIsCaller = stderrIsCaller;
  if (!line.error.empty()) request.commandLineError = line.error + "; " + UsageLine;
  request.log = options.log;
  request.dropFile = options.door;
  request.connection = options.connection;
  request.line = options.line;
  request.socketInfo = options.socketInfo;
  request.directory = options.directory;
  std::variant<DoorEnd, RunLocally> run = RunDoor(request, program);
  if (const auto* local = std::get_if<RunLocally>(&run)) {
    return RunLocal(options, program.Folder(), local->cells);
  }
  return std::get<DoorEnd>(run).status;
}

}  // namespace vrx
