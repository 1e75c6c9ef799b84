// The model frames of a session: the stages run on a device that keeps every screen
// it is asked to present, keys typed ahead as the session script gives them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session_script.h"
#include "support/scripted_device.h"

namespace vrx::bench {

struct Frame {
  Screen screen;
  std::string stage;  // the screen it belongs to, told by what it shows
};

class RecordingDevice : public ScriptedDevice {
 public:
  void Present(const Screen& screen) override;
  const std::vector<Screen>& Presented() const { return presented_; }

 private:
  std::vector<Screen> presented_;
};

// Runs the whole program on a recording device inside `directory` (the save writes
// its file there) and returns every presented frame.
std::vector<Frame> RecordSession(const std::vector<SessionStep>& session,
                                 const std::filesystem::path& directory);

// "title", "menu", "info screen", "personal form", "save question" or "credits".
std::string StageShown(const Screen& screen);

}  // namespace vrx::bench
