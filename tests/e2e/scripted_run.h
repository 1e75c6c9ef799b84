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
std::map<std::string, std::string> FilesIn(const std::filesystem::path& directory);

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

ScriptedRun RunScripted(const std::vector<Key>& keys, std::size_t pauseLimit = 2000);

// Keys for a UTF-8 text typed at the keyboard: one key per character, as CP437 (a
// character with no CP437 form is a mistake in the test). "\r" is Enter, "\t" Tab.
std::vector<Key> Typed(std::string_view text);

// The keys of every group, one group after another.
std::vector<Key> Keys(std::initializer_list<std::vector<Key>> groups);

inline std::vector<Key> Repeated(const Key& key, int count) {
  return std::vector<Key>(static_cast<std::size_t>(count), key);
}

}  // namespace vrx::e2e
