// Where the sysop's record may go: standard error is left alone when it is the caller's
// own connection (the same open socket, as inetd hands it over), or not open at all.
#include "door/sysop_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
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

// The three standard descriptors as given for the test's length, then back.
class StandardStreamsAs {
 public:
  StandardStreamsAs(int in, int out, int err) {
    for (int fd : {0, 1, 2}) saved_[fd] = dup(fd);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
  }
  ~StandardStreamsAs() {
    for (int fd : {0, 1, 2}) dup2(saved_[fd], fd), close(saved_[fd]);
  }
  StandardStreamsAs(const StandardStreamsAs&) = delete;
  StandardStreamsAs& operator=(const StandardStreamsAs&) = delete;

 private:
  int saved_[3];
};

// Before anything is read: standard error is the caller's where a board makes it so.
TEST(SysopLogTest, StandardErrorIsTheCallersAtTheStartWhereABoardMakesItSo) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int pty = open(ptsname(master), O_RDWR | O_NOCTTY);
  int sockets[2], pipeEnds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ASSERT_EQ(pipe(pipeEnds), 0);
  int null = open("/dev/null", O_RDWR);
  int file = open("/dev/null", O_WRONLY);  // another open file: a board's log, say
  struct Case {
    const char* name;
    int in, out, err;
    bool doorRun, caller;
  };
  // clang-format off
  const Case cases[] = {
    {"a pty as all three, a door",        pty,        pty,         pty,         true,  true},
    {"a pty as all three, locally",       pty,        pty,         pty,         false, false},
    {"inetd's socket as all three",       sockets[0], sockets[0],  sockets[0],  false, true},
    {"a pipe beside the caller's pty",    pty,        pty,         pipeEnds[1], true,  true},
    {"a pipe beside the terminal, local", pty,        pty,         pipeEnds[1], false, false},
    {"one pipe out for both (ViSiON/3)",  pipeEnds[0], pipeEnds[1], pipeEnds[1], true, true},
    {"the board's own (a socket door)",   null,       null,        pipeEnds[1], true,  false},
    {"a file of the board's",             pty,        pty,         file,        true,  false},
  };
  // clang-format on
  for (const Case& c : cases) {
    bool caller = false;
    {
      StandardStreamsAs streams(c.in, c.out, c.err);
      caller = StandardErrorIsCallerAtStart(c.doorRun);
    }
    EXPECT_EQ(caller, c.caller) << c.name;
  }
  for (int fd : {master, pty, sockets[0], sockets[1], pipeEnds[0], pipeEnds[1], null, file}) {
    close(fd);
  }
}

}  // namespace
}  // namespace vrx
