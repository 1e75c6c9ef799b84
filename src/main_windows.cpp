// vrxapp.exe: the program in the Windows console, locally. Opens the console, runs the
// program on it, puts the console back and exits with the status of the ending.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "flow/driver.h"
#include "output/application_file.h"
#include "platform/console_window.h"
#include "terminal/console_window_device.h"

namespace {

constexpr const char* Usage = "usage: vrxapp [--dir FOLDER] [--help] [--version]";

constexpr const char* Help =
    "usage: vrxapp [--dir FOLDER] [--help] [--version]\n"
    "\n"
    "Fills in an application to VRX in the console window and saves it as\n"
    "XX-VRX.APP in FOLDER (the current folder by default).\n"
    "\n"
    "  --dir FOLDER  save the application file in FOLDER\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n";

int CannotUse(const std::string& why) {
  std::fprintf(stderr, "vrxapp: %s\n", why.c_str());
  return 2;
}

int Answer(const char* text) {
  return std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}

struct Result {
  int status = 0;
  std::string failure;
  std::string savedFile;
};

Result Run(vrx::ConsoleWindowDevice& device, const vrx::ApplicationFolder& folder) {
  try {
    if (!device.WaitForRoom()) return {};
    vrx::Console console(device);
    vrx::Outcome outcome = vrx::RunProgram(console, folder);
    return {outcome.exitStatus, outcome.failure, outcome.savedFile};
  } catch (const vrx::ProgramInterrupted& interrupted) {
    return {128 + interrupted.signal, {}, {}};
  }
}

int RunLocal(const std::string& directory) {
  vrx::ApplicationFolder folder = vrx::LocalFolder(directory, std::nullopt);
  if (std::string why = vrx::ApplicationFolderProblem(folder); !why.empty()) {
    std::fprintf(stderr, "vrxapp: %s\n", why.c_str());
    return 1;
  }
  Result result;
  try {
    std::unique_ptr<vrx::ConsoleWindow> window = vrx::OpenConsoleWindow();
    vrx::ConsoleWindowDevice device(*window);
    result = Run(device, folder);
    device.Close();
  } catch (const std::system_error& failed) {
    return CannotUse(std::string("no console window: ") + failed.what());
  }
  vrx::ConsoleEndingDone();
  if (!result.savedFile.empty())
    std::fprintf(stderr, "vrxapp: saved %s\n", result.savedFile.c_str());
  if (!result.failure.empty()) std::fprintf(stderr, "vrxapp: %s\n", result.failure.c_str());
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = ".";
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") return Answer(Help);
    if (argument == "--version") return Answer("vrxapp " VRXAPP_VERSION "\n");
    if (argument == "--dir" && i + 1 < argc) {
      directory = argv[++i];
    } else if (argument.substr(0, 6) == "--dir=") {
      directory = std::string(argument.substr(6));
    } else {
      std::fprintf(stderr, "vrxapp: %s is not an option of the Windows program; %s\n", argv[i],
                   Usage);
      return 2;
    }
  }
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    return CannotUse("--dir " + directory + ": " +
                     (error ? error.message() : std::string("not a folder")));
  }
  return RunLocal(directory);
}
