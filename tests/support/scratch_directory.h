// A fresh directory under /tmp (on Windows, the user's temporary folder) that a test
// works in: made and entered on construction, left and removed (whatever its
// permissions) on destruction. Each test runs in a process of its own under ctest, so
// changing directory is safe.
#pragma once

#include <filesystem>
#include <string>

namespace vrx::testing {

// Makes a directory that did not exist, named from `prefix`, in the system's place for
// temporary files (support/posix/, support/windows/).
std::filesystem::path FreshDirectory(const std::string& prefix);

class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix = "vrxapp-test") {
    path_ = FreshDirectory(prefix);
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
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace vrx::testing
