// vrxapp: reads the command line, then runs the program on the local terminal (or
// console window) or as a door on a caller's connection, and exits with the status of
// the ending. The same on every system; only the local device is each family's own
// (local_run.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/local_run.h"
#include "app/serve_door.h"
#include "output/application_file.h"

namespace {

// Writes the help or version text; a standard output that cannot take it is an error.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return vrx::Complain(1,
                         std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return 0;
}

// A build under the sanitizers leaves through exit(), where their leak check runs.
#ifdef VRXAPP_EXIT_THROUGH_ATEXIT
constexpr bool ExitThroughAtexit = true;
#else
constexpr bool ExitThroughAtexit = false;
#endif

int Run(int argc, char** argv) {
  // Before anything is read or written: whether standard error is the caller's.
  bool stderrIsCaller = vrx::CallerOnStandardError(argc, argv);
  vrx::CommandLine line = vrx::ReadCommandLine(argc, argv);
  if (!line.error.empty() && stderrIsCaller) return vrx::ServeDoor(line, stderrIsCaller);
  if (!line.error.empty()) return vrx::Complain(2, line.error + "; " + vrx::UsageLine);
  const vrx::Options& options = line.options;
  if (options.help) return Answer(vrx::HelpText());
  if (options.version) return Answer("vrxapp " VRXAPP_VERSION "\n");
  if (vrx::ServesACaller(options)) return vrx::ServeDoor(line, stderrIsCaller);
  int status =
      vrx::RunLocal(options, vrx::LocalFolder(options.directory, options.fileMode),
                    options.connection.charset.value_or(vrx::CellEncoding::Utf8), stderrIsCaller);
  vrx::KeepLastLineInView();  // a board's local run (ServeDoor's) never waits
  return status;
}

}  // namespace

// By the time Run returns, every ending has put the terminal back and written its file
// and record; what stdio still buffers is flushed here. All that exit() would add is
// the destructors of the program and of its libraries, which free only what the end of
// the process frees anyway, yet bring in pages of every library's code to do it: a
// fifth of a megabyte, more than the whole run holds at any other moment.
int main(int argc, char** argv) {
  int status = Run(argc, argv);
  if (ExitThroughAtexit) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}
