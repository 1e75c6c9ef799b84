// The scripted run's longer parts, compiled once for every end-to-end test.
#include "e2e/scripted_run.h"

namespace vrx::e2e {

std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    files[entry.path().filename().string()] = testing::ReadWholeFile(entry.path());
  }
  return files;
}

ScriptedRun RunScripted(const std::vector<Key>& keys, std::size_t pauseLimit) {
  ScriptedDevice device;
  device.SetPauseLimit(pauseLimit);
  for (const Key& key : keys) device.TypeKey(key);
  Console console(device);
  ScriptedRun run;
  testing::ScratchDirectory scratch("vrxapp-e2e-model");
  try {
    Outcome outcome = RunProgram(console);
    run.screen = device.LastPresented();
    run.exitStatus = outcome.exitStatus;
    run.failure = outcome.failure;
  } catch (const ScriptExhausted& exhausted) {
    run.screen = exhausted.screen;
    run.waiting = true;
  }
  run.files = FilesIn(scratch.Path());
  run.pauses = device.Pauses();
  run.screensAtPauses = device.ScreensAtPauses();
  return run;
}

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char typed = DecodeUtf8(text, i);
    i += typed.length;
    if (!typed.Whole()) ADD_FAILURE() << "the text is not UTF-8";
    std::optional<std::uint8_t> byte = Cp437FromCodePoint(typed.codePoint);
    if (!byte)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(typed.codePoint)
                    << " has no CP437 form";
    keys.push_back(CharKey(static_cast<char>(byte.value_or('?'))));
  }
  return keys;
}

std::vector<Key> Keys(std::initializer_list<std::vector<Key>> groups) {
  std::vector<Key> keys;
  for (const std::vector<Key>& group : groups) keys.insert(keys.end(), group.begin(), group.end());
  return keys;
}

}  // namespace vrx::e2e
