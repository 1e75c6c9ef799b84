// Where the sysop's record may go: standard error is left alone when it is the caller's
// own connection (the same open socket, as inetd hands it over), or not open at all.
#include "door/sysop_log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vrx {
namespace {

// Standard error as `fd` for the test's length, then back as it was.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(int fd) : saved_(dup(STDERR_FILENO)) {
    if (fd < 0) {
      close(STDERR_FILENO);
    } else {
      dup2(fd, STDERR_FILENO);
    }
  }
  ~StandardErrorAs() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  int saved_;
};

TEST(SysopLogTest, StandardErrorIsTheCallerOnlyWhenItIsTheSameConnection) {
  int caller[2], other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, caller), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  int input = dup(caller[0]);  // a descriptor of its own for the same socket
  {
    StandardErrorAs err(caller[0]);
    EXPECT_TRUE(StandardErrorIsCaller(input, input));
    EXPECT_TRUE(StandardErrorIsCaller(other[0], input));  // the output is enough
  }
  {
    StandardErrorAs err(other[0]);  // a socket, but another one (a journal's, say)
    EXPECT_FALSE(StandardErrorIsCaller(input, input));
    EXPECT_FALSE(StandardErrorIsCaller(caller[1], caller[1]));  // the socket's other end
  }
  {
    StandardErrorAs err(-1);
    EXPECT_TRUE(StandardErrorIsCaller(input, input)) << "a closed standard error took a write";
  }
  for (int fd : {caller[0], caller[1], other[0], other[1], input}) close(fd);
}

}  // namespace
}  // namespace vrx
