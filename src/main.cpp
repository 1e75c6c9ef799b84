// vrxapp: opens the terminal, runs the program on it, puts the terminal back and
// exits with the status of the ending.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "console/console.h"
#include "flow/driver.h"
#include "terminal/terminal_device.h"

namespace {

// Writes the help or version text; a standard output that cannot take it is an error.
int Answer(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "vrxapp: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

struct Result {
  int status = 0;
  std::string failure;
  std::string savedFile;
};

Result Run(vrx::TerminalDevice& terminal) {
  try {
    if (!terminal.WaitForRoom()) return {};
    vrx::Console console(terminal);
    vrx::Outcome outcome = vrx::RunProgram(console);
    return {outcome.exitStatus, outcome.failure, outcome.savedFile};
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return {128 + interrupted.signal, {}, {}};
  }
}

}  // namespace

int main(int argc, char** argv) {
  vrx::CommandLine line = vrx::ReadCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "vrxapp: %s; %s\n", line.error.c_str(), vrx::UsageLine);
    return 2;
  }
  if (line.options.help) return Answer(vrx::HelpText());
  if (line.options.version) return Answer("vrxapp " VRXAPP_VERSION "\n");
  Result result;
  try {
    vrx::TerminalDevice terminal;
    result = Run(terminal);
    terminal.Close();
  } catch (const vrx::TerminalUnavailable& refused) {
    std::fprintf(stderr, "vrxapp: %s\n", refused.what());
    return 2;
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return 128 + interrupted.signal;  // ended before it took the terminal
  }
  // Below the last screen, now that the terminal is back: where the application went.
  if (!result.savedFile.empty())
    std::fprintf(stderr, "vrxapp: saved %s\n", result.savedFile.c_str());
  if (!result.failure.empty()) std::fprintf(stderr, "vrxapp: %s\n", result.failure.c_str());
  return result.status;
}
