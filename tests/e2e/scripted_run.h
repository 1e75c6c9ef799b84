// The program run on the scripted device with keys typed ahead, as the model the
// end-to-end tests hold a real run against (a pane's screen, a caller's, the files
// saved), and the keys those tests type. Needs no terminal and no POSIX system: the
// Windows door test uses it too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "console/utf8.h"
#include "flow/driver.h"
#include "support/scratch_directory.h"
#include "support/scripted_device.h"
#include "support/whole_file.h"

namespace vrx::e2e {

// The files in a directory, by name, with their bytes.
inline std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    files[entry.path().filename().string()] = testing::ReadWholeFile(entry.path());
  }
  return files;
}

// What the program does with the same keys typed ahead on the scripted device: the
// last screen presented and the exit status; `waiting` when the program asked for a
// key beyond the script, or paused more often than `pauseLimit` (the screen is then
// the one it waits on). It runs in a scratch directory of its own, whose files are
// kept in `files`.
struct ScriptedRun {
  Screen screen;
  int exitStatus = -1;
  bool waiting = false;
  std::string failure;  // what the error trap was told
  std::map<std::string, std::string> files;
  std::vector<long> pauses;
  std::vector<Screen> screensAtPauses;
};

inline ScriptedRun RunScripted(const std::vector<Key>& keys, std::size_t pauseLimit = 2000) {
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

// Keys for a UTF-8 text typed at the keyboard: one key per character, as CP437 (a
// character with no CP437 form is a mistake in the test). "\r" is Enter, "\t" Tab.
inline std::vector<Key> Typed(std::string_view text) {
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

// The keys of every group, one group after another.
inline std::vector<Key> Keys(std::initializer_list<std::vector<Key>> groups) {
  std::vector<Key> keys;
  for (const std::vector<Key>& group : groups) keys.insert(keys.end(), group.begin(), group.end());
  return keys;
}

inline std::vector<Key> Repeated(const Key& key, int count) {
  return std::vector<Key>(static_cast<std::size_t>(count), key);
}

}  // namespace vrx::e2e
