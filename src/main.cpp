// vrxapp: opens the device (the local terminal or console window, or a caller's
// connection as a door), runs the program on it, puts it back and exits with the
// status of the ending. The same on every system; only the local device is each
// family's own (local_run.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "command_line.h"
#include "device_run.h"
#include "door/connect_out.h"
#include "door/connection_device.h"
#include "door/descriptor_check.h"
#include "door/door_settings.h"
#include "door/drop_file.h"
#include "door/sysop_log.h"
#include "local_run.h"
#include "output/application_file.h"
#include "platform/descriptors.h"
#include "platform/network.h"

namespace {

// What a caller whose terminal cannot show these screens is told.
constexpr const char* NeedsAnsi =
    "Sorry, this door needs an ANSI terminal; please call again with ANSI on.";

// What a caller is told when the applications folder cannot take a file.
constexpr const char* CannotTakeApplications =
    "This door cannot take applications right now; please tell the sysop.";

// One line on standard error, in the program's name.
void Say(const std::string& text) {
  std::fputs(("vrxapp: " + text + "\n").c_str(), stderr);
}

// Writes the help or version text; a standard output that cannot take it is an error.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    Say(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

// A directory, terminal, drop file or connection the program cannot use: says why.
int CannotUse(const std::string& why) {
  Say(why);
  return 2;
}

// A door's folder holds other callers' applications, even where the drop file puts the
// caller on the local terminal.
vrx::ApplicationFolder FolderFor(const vrx::Options& options) {
  if (options.telnet || options.connection.stdio || options.door || options.line.socket ||
      options.line.connectTo) {
    return vrx::CallerFolder(options.directory, options.fileMode);
  }
  return vrx::LocalFolder(options.directory, options.fileMode);
}

// A folder that cannot take the application: found before anyone types an answer.
int CannotSave(const std::string& why) {
  Say(why);
  return 1;
}

int Finish(const vrx::RunResult& result) {
  if (!result.failure.empty()) Say(result.failure);
  return result.status;
}

// The --dir that cannot be used at all, or nothing.
std::string DirectoryProblem(const vrx::Options& options) {
  if (int error = vrx::DirectoryError(options.directory); error != 0) {
    return "--dir " + options.directory + ": " + std::strerror(error);
  }
  return {};
}

int RunLocal(const vrx::Options& options, vrx::CellEncoding cells) {
  vrx::ApplicationFolder folder = FolderFor(options);
  if (std::string why = vrx::ApplicationFolderProblem(folder); !why.empty()) return CannotSave(why);
  vrx::RunResult result;
  try {
    result = vrx::RunOnLocalDevice(cells, folder);
  } catch (const vrx::LocalDeviceUnavailable& refused) {
    return CannotUse(refused.what());
  }
  // Below the last screen, now that the terminal is back: where the application went.
  // A caller's connection has no such place: a super-server may hand it standard error.
  if (!result.savedFile.empty()) {
    Say("saved " + result.savedFile);
  }
  return Finish(result);
}

// Connects out where the settings name a port, and checks the descriptors a board
// handed over by number for what the connection needs. The reason the connection
// cannot be used, or nothing.
std::optional<std::string> ReadyConnection(vrx::ServeCaller& caller) {
  vrx::ConnectionSettings& settings = caller.connection;
  if (caller.connectTo) {
    try {
      settings.input = settings.output = vrx::ConnectOut(*caller.connectTo);
    } catch (const vrx::ConnectFailed& failed) {
      return failed.what();
    }
  }
  for (int fd : {settings.input, settings.output}) {
    std::optional<std::string> problem = vrx::DescriptorProblem(fd, caller.need);
    if (problem)
      return "the caller's connection, descriptor " + std::to_string(fd) + ", " + *problem;
  }
  return std::nullopt;
}

// The call as the record tells it, and the status it ends with. On a caller's
// connection every line that would go to standard error goes into the record.
struct Call {
  vrx::CallRecord record;
  int Refused(int status, const std::string& why) {
    record.end = vrx::CallEnd::Refused;
    record.reason = why;
    return status;
  }
};

// Opens the caller's connection and runs the program on it; a caller whose terminal
// cannot show these screens is told so in one line.
int RunConnection(const vrx::Options& options, vrx::ServeCaller caller, Call& call) {
  if (std::optional<std::string> problem = ReadyConnection(caller); problem) {
    return call.Refused(2, *problem);
  }
  vrx::ApplicationFolder folder = FolderFor(options);
  std::string folderProblem = vrx::ApplicationFolderProblem(folder);
  const vrx::ConnectionSettings& settings = caller.connection;
  vrx::RunResult result;
  try {
    vrx::ConnectionDevice connection(settings);
    if (!caller.ansi) {
      connection.Refuse(NeedsAnsi);
      return call.Refused(2, "the caller's terminal is plain ASCII");
    }
    if (!folderProblem.empty()) {
      connection.Refuse(CannotTakeApplications);
      return call.Refused(1, folderProblem);
    }
    result = vrx::RunOn(connection, folder);
    connection.Close();
  } catch (const vrx::ProgramInterrupted& interrupted) {
    result = vrx::Interrupted(interrupted.signal, result.savedFile);  // at once, or while closing
  } catch (const std::system_error& failed) {
    return call.Refused(2, failed.what());
  }
  call.record.end = result.end;
  call.record.reason = result.reason;
  call.record.file = result.savedFile;
  return result.status;
}

// Windows gives a door no standard input and output that a caller is on, and no serial
// line it could wait on: there the caller comes on a socket, handed over (DOOR32.SYS
// comm type 2, --socket) or connected to (--connect). Why this caller cannot be served
// here, or nothing.
std::optional<std::string> NotServedHere(const vrx::ServeCaller& caller) {
  if (vrx::ThisSystem != vrx::SystemFamily::Windows) return std::nullopt;
  if (caller.connectTo || caller.need == vrx::DescriptorNeed::ConnectedSocket) return std::nullopt;
  return "on Windows the caller's connection must be a socket: DOOR32.SYS of comm type 2 with "
         "its handle on line 2, --socket or --connect";
}

// The drop file, where --door names one, decides with the command line where the
// program runs: the status of the caller's run, or the local terminal's settings. Until
// the caller's descriptors are known standard error is the board's.
std::variant<int, vrx::RunLocally> RunDoor(const vrx::Options& options, vrx::SysopLog& log,
                                           Call& call) {
  std::optional<vrx::DropFile> drop;
  if (options.door) {
    try {
      drop = vrx::LoadDropFile(*options.door);
    } catch (const vrx::DropFileError& bad) {
      return call.Refused(2, bad.what());
    }
    call.record.node = drop->node;
    call.record.alias = drop->alias;
  }
  vrx::DoorSettings settings = vrx::DecideDoorSettings(options.connection, drop, options.line);
  if (const auto* local = std::get_if<vrx::RunLocally>(&settings)) return *local;
  const auto* caller = std::get_if<vrx::ServeCaller>(&settings);
  call.record.node = caller->node;  // --node over the drop file's
  if (std::optional<std::string> why = NotServedHere(*caller); why) return call.Refused(2, *why);
  try {
    vrx::StartNetwork();  // Winsock, on Windows, before the caller's socket is looked at
  } catch (const std::system_error& failed) {
    return call.Refused(2, failed.what());
  }
  log.SetCaller(caller->connection.input, caller->connection.output);
  if (std::string why = DirectoryProblem(options); !why.empty()) return call.Refused(2, why);
  return RunConnection(options, *caller, call);
}

// A door's run: one record of the call at its end, however it ends. A drop file that
// puts the caller at the local terminal is a local run, with its own lines.
int ServeDoor(const vrx::Options& options) {
  std::optional<vrx::SysopLog> log;
  try {
    log.emplace(options.log);
  } catch (const std::system_error& failed) {
    return CannotUse(failed.what());
  }
  Call call;
  call.record.time = std::time(nullptr);
  std::variant<int, vrx::RunLocally> run = RunDoor(options, *log, call);
  if (const auto* local = std::get_if<vrx::RunLocally>(&run)) {
    if (std::string why = DirectoryProblem(options); !why.empty()) return CannotUse(why);
    return RunLocal(options, local->cells);
  }
  log->Write(call.record);
  return *std::get_if<int>(&run);
}

}  // namespace

int main(int argc, char** argv) {
  vrx::CommandLine line = vrx::ReadCommandLine(argc, argv);
  if (!line.error.empty()) {
    Say(line.error + "; " + vrx::UsageLine);
    return 2;
  }
  const vrx::Options& options = line.options;
  if (options.help) return Answer(vrx::HelpText());
  if (options.version) return Answer("vrxapp " VRXAPP_VERSION "\n");
  if (options.telnet || options.connection.stdio || options.door || options.line.socket ||
      options.line.connectTo) {
    return ServeDoor(options);
  }
  if (std::string why = DirectoryProblem(options); !why.empty()) return CannotUse(why);
  return RunLocal(options, options.connection.charset.value_or(vrx::CellEncoding::Utf8));
}
