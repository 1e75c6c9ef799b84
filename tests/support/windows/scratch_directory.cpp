// A fresh directory in the user's temporary folder. Windows has no mkdtemp: a random
// name, made only if it is new.
#include "support/scratch_directory.h"

#include <random>
#include <stdexcept>

namespace vrx::testing {

std::filesystem::path FreshDirectory(const std::string& prefix) {
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto path = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(seed() % 1000000000u));
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("no fresh temporary directory");
}

}  // namespace vrx::testing
