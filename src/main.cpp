// vrxapp: opens the device (the local terminal, or a caller's connection as a door),
// runs the program on it, puts it back and exits with the status of the ending.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "command_line.h"
#include "console/console.h"
#include "door/connect_out.h"
#include "door/connection_device.h"
#include "door/descriptor_check.h"
#include "door/door_settings.h"
#include "door/drop_file.h"
#include "flow/driver.h"
#include "output/application_file.h"
#include "platform/descriptors.h"
#include "terminal/terminal_device.h"

namespace {

// What a caller whose terminal cannot show these screens is told.
constexpr const char* NeedsAnsi =
    "Sorry, this door needs an ANSI terminal; please call again with ANSI on.";

// What a caller is told when the applications folder cannot take a file.
constexpr const char* CannotTakeApplications =
    "This door cannot take applications right now; please tell the sysop.";

// Writes the help or version text; a standard output that cannot take it is an error.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vrxapp: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// A directory, terminal, drop file or connection the program cannot use: says why.
int CannotUse(const std::string& why) {
  std::fprintf(stderr, "vrxapp: %s\n", why.c_str());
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
  std::fprintf(stderr, "vrxapp: %s\n", why.c_str());
  return 1;
}

struct Result {
  int status = 0;
  std::string failure;
  std::string savedFile;
};

template <class OpenDevice>
Result Run(OpenDevice& device, const vrx::ApplicationFolder& folder) {
  try {
    if (!device.WaitForRoom()) return {};
    vrx::Console console(device);
    vrx::Outcome outcome = vrx::RunProgram(console, folder);
    return {outcome.exitStatus, outcome.failure, outcome.savedFile};
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return {128 + interrupted.signal, {}, {}};
  } catch (const vrx::CallLimitReached& reached) {
    return {static_cast<int>(reached.limit), {}, {}};
  }
}

int Finish(const Result& result) {
  if (!result.failure.empty()) std::fprintf(stderr, "vrxapp: %s\n", result.failure.c_str());
  return result.status;
}

int RunLocal(const vrx::Options& options, vrx::CellEncoding cells) {
  vrx::ApplicationFolder folder = FolderFor(options);
  if (std::string why = vrx::ApplicationFolderProblem(folder); !why.empty()) return CannotSave(why);
  Result result;
  try {
    vrx::TerminalDevice terminal(cells);
    result = Run(terminal, folder);
    terminal.Close();
  } catch (const vrx::TerminalUnavailable& refused) {
    return CannotUse(refused.what());
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return 128 + interrupted.signal;  // ended before it took the terminal
  }
  // Below the last screen, now that the terminal is back: where the application went.
  // A caller's connection has no such place: a super-server may hand it standard error.
  if (!result.savedFile.empty()) {
    std::fprintf(stderr, "vrxapp: saved %s\n", result.savedFile.c_str());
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

// Opens the caller's connection and runs the program on it; a caller whose terminal
// cannot show these screens is told so in one line.
int RunConnection(const vrx::Options& options, vrx::ServeCaller caller) {
  if (std::optional<std::string> problem = ReadyConnection(caller); problem) {
    return CannotUse(*problem);
  }
  vrx::ApplicationFolder folder = FolderFor(options);
  std::string folderProblem = vrx::ApplicationFolderProblem(folder);
  const vrx::ConnectionSettings& settings = caller.connection;
  Result result;
  try {
    vrx::ConnectionDevice connection(settings);
    if (!caller.ansi) {
      connection.Refuse(NeedsAnsi);
      return 2;
    }
    if (!folderProblem.empty()) {
      connection.Refuse(CannotTakeApplications);
      return CannotSave(folderProblem);
    }
    result = Run(connection, folder);
    connection.Close();
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return 128 + interrupted.signal;  // hung up at once
  } catch (const std::system_error& failed) {
    return CannotUse(failed.what());
  }
  return Finish(result);
}

// The drop file, where --door names one, decides with the command line where the
// program runs.
int RunDoor(const vrx::Options& options) {
  std::optional<vrx::DropFile> drop;
  if (options.door) {
    try {
      drop = vrx::LoadDropFile(*options.door);
    } catch (const vrx::DropFileError& bad) {
      return CannotUse(bad.what());
    }
  }
  vrx::DoorSettings settings = vrx::DecideDoorSettings(options.connection, drop, options.line);
  if (const auto* local = std::get_if<vrx::RunLocally>(&settings)) {
    return RunLocal(options, local->cells);
  }
  return RunConnection(options, std::get<vrx::ServeCaller>(settings));
}

}  // namespace

int main(int argc, char** argv) {
  vrx::CommandLine line = vrx::ReadCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "vrxapp: %s; %s\n", line.error.c_str(), vrx::UsageLine);
    return 2;
  }
  const vrx::Options& options = line.options;
  if (options.help) return Answer(vrx::HelpText());
  if (options.version) return Answer("vrxapp " VRXAPP_VERSION "\n");
  if (int error = vrx::DirectoryError(options.directory); error != 0) {
    return CannotUse("--dir " + options.directory + ": " + std::strerror(error));
  }
  if (options.telnet || options.connection.stdio || options.door || options.line.socket ||
      options.line.connectTo) {
    return RunDoor(options);
  }
  return RunLocal(options, options.connection.charset.value_or(vrx::CellEncoding::Utf8));
}
