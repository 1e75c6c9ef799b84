// vrxapp: opens the terminal, runs the program on it, puts the terminal back and
// exits with the status of the ending. It takes no arguments for its work.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "terminal/terminal_device.h"
#include "flow/driver.h"

namespace {

constexpr const char* Usage = "usage: vrxapp [--help | --version]";

constexpr const char* Help =
    "usage: vrxapp [--help | --version]\n"
    "\n"
    "Apply to join VRX: pick what to apply as, read the group's information, fill in\n"
    "the form and save it as XX-VRX.APP in the current directory, XX being the\n"
    "abbreviation you give. Esc leaves at any time without saving.\n"
    "\n"
    "Needs a colour terminal of at least 80x24.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int CommandLine(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Help, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("vrxapp " VRXAPP_VERSION);
    return 0;
  }
  std::fprintf(stderr, "vrxapp: unexpected argument '%s'; %s\n", argv[1], Usage);
  return 2;
}

struct Result {
  int status = 0;
  std::string failure;
};

Result Run(vrx::TerminalDevice& terminal) {
  try {
    if (!terminal.WaitForRoom()) return {};
    vrx::Console console(terminal);
    vrx::Outcome outcome = vrx::RunProgram(console);
    return {outcome.exitStatus, outcome.failure};
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return {128 + interrupted.signal, {}};
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return CommandLine(argc, argv);
  Result result;
  try {
    vrx::TerminalDevice terminal;
    result = Run(terminal);
    terminal.Close();
  } catch (const vrx::TerminalUnavailable& refused) {
    std::fprintf(stderr, "vrxapp: %s\n", refused.what());
    return 2;
  }
  if (!result.failure.empty()) std::fprintf(stderr, "vrxapp: %s\n", result.failure.c_str());
  return result.status;
}
