// The door's run: what the command line asks and the drop file it names in; the exit
// status and the sysop's record of the call out, written once however the call ends.
// The checks come in a fixed order, each refusing the call before the next is looked
// at: a command line that could not be read, the --log file (a regular file, never
// through a link), the drop file, whether this system serves the caller's connection at
// all, the network layer, the folder named by --dir, the connection itself (connected
// out to, or its descriptors, their kinds and their ends), then, with the connection
// open, a caller whose terminal is plain ASCII and a folder that cannot take the
// application (or is at its bound), each told so in one line. Only then does the
// program run. Where standard error is the caller's, nothing of the sysop's goes there:
// a door that cannot start tells the caller so in one plain line, and the reason goes
// to the record.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "door/call_record.h"
#include "door/connection_device.h"
#include "door/door_settings.h"
#include "door/sysop_log.h"
#include "platform/system_family.h"

namespace vrx {

struct DoorRequest {
  // Standard error is the caller's (StandardErrorIsCallerAtStart), as found before
  // anything was read or written.
  bool stderrIsCaller = false;
  // Why the command line was refused, with the usage line; empty when it was read. (The
  // program above says so itself where standard error is the board's.)
  std::string commandLineError;
  std::optional<std::string> log;       // --log
  std::optional<std::string> dropFile;  // --door
  DoorOptions connection;
  CallerLine line;
  std::string directory = ".";  // --dir
  SystemFamily system = ThisSystem;
};

// What the door needs of the program above it.
class DoorProgram {
 public:
  virtual ~DoorProgram() = default;
  // Why the folder cannot take a caller's application, or empty; asked before the
  // caller sees a screen.
  virtual std::string FolderProblem() = 0;
  // The program on the caller's connection, to its ending: the status, the record's
  // ending, reason and file filled in. An ending signal or hang-up may unwind it
  // (ProgramInterrupted) once the file it names is in the record.
  virtual int Run(ConnectionDevice& connection, CallRecord& record) = 0;
};

struct DoorEnd {
  int status = 0;
  CallRecord record;
};

// The call, its record written, and a connection the door owns (a super-server's, or
// one it made) ended in order; or the local terminal's settings where the drop file puts
// the caller there, with nothing written. Until the caller's descriptors are known the
// log's standard error is the board's, unless the request says it is the caller's.
std::variant<DoorEnd, RunLocally> RunDoor(const DoorRequest& request, DoorProgram& program);

// The --dir that cannot be used at all, or nothing.
std::string DirectoryProblem(const std::string& directory);

// What a caller whose terminal cannot show these screens is told.
inline constexpr const char* NeedsAnsi =
    "Sorry, this door needs an ANSI terminal; please call again with ANSI on.";
// What a caller is told when the applications folder cannot take a file.
inline constexpr const char* CannotTakeApplications =
    "This door cannot take applications right now; please tell the sysop.";

}  // namespace vrx
