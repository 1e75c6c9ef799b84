// Descriptors as high as a board with many open ones hands over: the process's limit on
// open descriptors raised, for the test and the programs it starts, and put back at the
// end.
#pragma once

#include <sys/resource.h>

namespace vrx::testing {

class DescriptorLimitRaised {
 public:
  // Room for descriptors up to `highest`; Raised() is false where the hard limit forbids it.
  explicit DescriptorLimitRaised(int highest) {
    if (getrlimit(RLIMIT_NOFILE, &before_) != 0) return;
    const auto wanted = static_cast<rlim_t>(highest) + 1;
    if (before_.rlim_cur == RLIM_INFINITY || before_.rlim_cur >= wanted) {
      raised_ = true;
      return;
    }
    if (before_.rlim_max != RLIM_INFINITY && before_.rlim_max < wanted) return;
    rlimit now = before_;
    now.rlim_cur = wanted;
    raised_ = changed_ = setrlimit(RLIMIT_NOFILE, &now) == 0;
  }
  ~DescriptorLimitRaised() {
    if (changed_) setrlimit(RLIMIT_NOFILE, &before_);
  }
  DescriptorLimitRaised(const DescriptorLimitRaised&) = delete;
  DescriptorLimitRaised& operator=(const DescriptorLimitRaised&) = delete;

  bool Raised() const { return raised_; }

 private:
  rlimit before_{};
  bool raised_ = false;
  bool changed_ = false;
};

}  // namespace vrx::testing
