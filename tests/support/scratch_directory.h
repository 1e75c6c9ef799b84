// A fresh directory under /tmp (on Windows, the user's temporary folder) that a test
// works in: made and entered on construction, left and removed (whatever its
// permissions) on destruction. Each test runs in a process of its own under ctest, so
// changing directory is safe.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace vrx::testing {

class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix = "vrxapp-test") {
    path_ = MakeFresh(prefix);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
#ifdef _WIN32
  // Windows has no mkdtemp: a random name, made only if it is new.
  static std::filesystem::path MakeFresh(const std::string& prefix) {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto path = std::filesystem::temp_directory_path() /
                  (prefix + "-" + std::to_string(seed() % 1000000000u));
      if (std::filesystem::create_directory(path)) return path;
    }
    throw std::runtime_error("no fresh temporary directory");
  }
#else
  static std::filesystem::path MakeFresh(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
#endif

  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace vrx::testing
