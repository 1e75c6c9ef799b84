// The local run on Windows: the console the program was started in (or the window a
// double-click opens), its cells written as the PC's, keys read as the console reports
// them; put back before the control handler lets Windows end the process.
#include <memory>
#include <string>
#include <system_error>

#include "app/local_run.h"
#include "device/console_window_device.h"
#include "platform/console_window.h"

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
  }
  ConsoleEndingDone();
  return result;
}

}  // namespace vrx
