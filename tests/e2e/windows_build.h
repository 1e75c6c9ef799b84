// The Windows build, for the Linux build's tests that run its programs under wine: the
// one `make windows` makes beside the sources, or the one VRXAPP_WINDOWS_BUILD names.
// Without it, or without wine, those tests skip, unless VRXAPP_WINDOWS_E2E=1 (as
// `make windows-test` sets) says they must run.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vrx::e2e {

inline std::filesystem::path WindowsBuild() {
  const char* named = std::getenv("VRXAPP_WINDOWS_BUILD");
  return named && *named ? std::filesystem::path(named)
                         : std::filesystem::path(VRXAPP_SOURCE_DIR) / "build-windows";
}

// What of the Windows build is missing for programs `built` (paths inside it) to run
// under wine; empty when nothing is.
inline std::string MissingOfWindowsBuild(const std::vector<std::string>& built) {
  std::filesystem::path build = WindowsBuild();
  for (const std::string& program : built) {
    if (!std::filesystem::exists(build / program)) {
      return (build / program).string() + " is not built (make windows)";
    }
  }
  if (!std::filesystem::exists(build / "run-wine")) {
    return "wine is not installed (the Windows build has no run-wine)";
  }
  return {};
}

// Whether a test of the Windows build must run, failing where it would skip.
inline bool WindowsRunRequired() {
  const char* required = std::getenv("VRXAPP_WINDOWS_E2E");
  return required && *required == '1';
}

// A path of this system as a program under wine names it: wine's Z: drive is the root.
inline std::string WinePath(const std::filesystem::path& path) {
  std::string named = "Z:" + path.string();
  std::replace(named.begin(), named.end(), '/', '\\');
  return named;
}

}  // namespace vrx::e2e
