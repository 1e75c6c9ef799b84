// Golden screens: a screen compared whole against a readable text file in
// tests/golden. Run a test with VRXAPP_UPDATE_GOLDEN=1 to write the file instead,
// then read the new file before committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/screen.h"
#include "support/whole_file.h"

namespace vrx::testing {

inline std::string GoldenPath(const std::string& name) {
  return std::string(VRXAPP_GOLDEN_DIR) + "/" + name;
}

inline std::string ReadGolden(const std::string& name) {
  return ReadWholeFile(GoldenPath(name));
}

inline void ExpectScreenMatchesGolden(const Screen& screen, const std::string& name) {
  std::string actual = screen.ToText();
  if (const char* update = std::getenv("VRXAPP_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(GoldenPath(name), std::ios::binary) << actual;
    return;
  }
  std::string expected = ReadGolden(name);
  ASSERT_FALSE(expected.empty()) << "missing golden file " << GoldenPath(name);
  EXPECT_EQ(actual, expected) << "screen differs from " << name;
}

}  // namespace vrx::testing
