// A fresh directory under /tmp, made by mkdtemp.
#include "support/scratch_directory.h"

#include <stdlib.h>

#include <stdexcept>

namespace vrx::testing {

std::filesystem::path FreshDirectory(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace vrx::testing
