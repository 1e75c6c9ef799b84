// The local run on Windows: the console the program was started in (or the window a
// double-click opens), its cells written as the PC's, keys read as the console reports
// them; put back before the control handler lets Windows end the process.
#include <memory>
#include <string>
#include <system_error>

#include "app/local_run.h"
#include "device/console_window_device.h"
#include "platform/console_window.h"
#include "platform/own_console.h"

namespace vrx {

RunResult RunOnLocalDevice(CellEncoding, const ApplicationFolder& folder) {
  RunResult result;
  try {
    std::unique_ptr<ConsoleWindow> window = OpenConsoleWindow();
    ConsoleWindowDevice device(*window);
    result = RunOn(device, folder);
    device.Close();
  } catch (const std::system_error& failed) {
    throw LocalDeviceUnavailable(std::string("no console window: ") + failed.what());
  } catch (const ConsoleCannotShowScreens& refused) {
    throw LocalDeviceUnavailable(refused.what());
  }
  ConsoleEndingDone(result.status);
  return result;
}

// The current folder is named in full: a user who double-clicked never typed a path.
std::string LocalFolderProblem(const ApplicationFolder& folder) {
  if (folder.directory != ".") return ApplicationFolderProblem(folder);
  const std::string current = CurrentFolder();
  if (InTemporaryFolder(current)) {
    return "the current folder, " + current +
           ", is a temporary folder that Windows may empty, so an application saved there "
           "could be lost (a program started from inside a zip runs in one): extract the zip "
           "to a folder of your own and start vrxapp.exe there, or name a folder with --dir";
  }
  std::string why = ApplicationFolderProblem(folder);
  const std::string named = "cannot save applications in " + folder.directory + ": ";
  if (why.compare(0, named.size(), named) != 0) return why;
  return "cannot save applications in the current folder, " + current + ": " +
         why.substr(named.size()) +
         "; start vrxapp.exe from a folder you can write to, or name one with --dir";
}

void KeepLastLineInView() {
  HoldOwnConsole();
}

}  // namespace vrx
