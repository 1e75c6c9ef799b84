// A test that works in a fresh folder of its own (support/scratch_directory.h), with the
// few ways of looking into it that the file tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/whole_file.h"

namespace vrx::testing {

class ScratchFolderTest : public ::testing::Test {
 protected:
  explicit ScratchFolderTest(const std::string& prefix) : scratch_(prefix) {}

  static std::string Read(const std::filesystem::path& path) { return ReadWholeFile(path); }
  static void Write(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Every name in the folder, hidden ones included, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDirectory scratch_;
  const std::filesystem::path& directory_ = scratch_.Path();
};

}  // namespace vrx::testing
