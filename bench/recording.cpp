// Each stage has a text no other screen shows; a frame is named by the first found.
#include "recording.h"

#include "flow/driver.h"

namespace vrx::bench {

void RecordingDevice::Present(const Screen& screen) {
  ScriptedDevice::Present(screen);
  presented_.push_back(screen);
}

namespace {

bool Shows(const Screen& screen, int row, int column, std::string_view text) {
  return screen.RowBytes(row, column, static_cast<int>(text.size())) == text;
}

}  // namespace

std::string StageShown(const Screen& screen) {
  if (Shows(screen, 1, 5, "Coded by Tarn")) return "credits";
  if (Shows(screen, 23, 26, "Save application?")) return "save question";
  if (Shows(screen, 1, 31, "iNFORMATiON")) return "personal form";
  if (Shows(screen, 2, 46, "Aplication")) return "info screen";
  if (Shows(screen, 19, 27, "Quit to Dos")) return "menu";
  return "title";
}

std::vector<Frame> RecordSession(const std::vector<SessionStep>& session,
                                 const std::filesystem::path& directory) {
  RecordingDevice device;
  for (const SessionStep& step : session) {
    // Each key typed once the screen before it stands, as a person types.
    for (const Key& key : step.keys) device.TypeAfterFrame(key);
  }
  Console console(device);
  auto home = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  RunProgram(console);
  std::filesystem::current_path(home);

  std::vector<Frame> frames;
  for (const Screen& screen : device.Presented()) frames.push_back({screen, StageShown(screen)});
  return frames;
}

}  // namespace vrx::bench
