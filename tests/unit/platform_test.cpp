// The platform floor on this system, on both builds: the Linux one with every feature
// it finds, and the portable POSIX one with only the fallbacks (VRXAPP_PORTABLE).
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "platform/file_operations.h"
#include "platform/output_queue.h"
#include "platform/self_pipe.h"
#include "platform/wait.h"
#include "support/scratch_directory.h"

namespace vrx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class Pipe {
 public:
  Pipe() { EXPECT_TRUE(MakeSelfPipe(ends_)); }
  ~Pipe() {
    close(ends_.read);
    close(ends_.write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int Read() const { return ends_.read; }
  int Write() const { return ends_.write; }
  void Put(const std::string& bytes) const {
    ASSERT_EQ(write(ends_.write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  PipeEnds ends_;
};

TEST(SelfPipe, BothEndsNeverBlockAndCloseOnExec) {
  Pipe pipe;
  for (int fd : {pipe.Read(), pipe.Write()}) {
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  char byte;
  EXPECT_EQ(read(pipe.Read(), &byte, 1), -1);  // empty: answers at once
  EXPECT_EQ(errno, EAGAIN);
}

TEST(Wait, WakesForWhatBecameReadableOnly) {
  Pipe input;
  Pipe wake;
  input.Put("k");
  Woken woken = WaitFor({input.Read(), wake.Read(), -1, false}, std::nullopt, "waiting");
  EXPECT_TRUE(woken.input);
  EXPECT_FALSE(woken.wake);

  Pipe quiet;
  wake.Put("s");
  woken =
      WaitFor({quiet.Read(), wake.Read(), -1, false}, Clock::now() + milliseconds(500), "waiting");
  EXPECT_FALSE(woken.input);
  EXPECT_TRUE(woken.wake);
}

TEST(Wait, EndsWithNothingWokenWhenTheDeadlinePasses) {
  Pipe input;
  Pipe wake;
  for (auto deadline : {Clock::now() - milliseconds(5), Clock::now() + milliseconds(30)}) {
    Woken woken = WaitFor({input.Read(), wake.Read(), -1, false}, deadline, "waiting");
    EXPECT_FALSE(woken.Any());
    EXPECT_GE(Clock::now(), deadline);  // never back early
  }
}

TEST(Wait, WatchesTheOutputOnlyWhileThereIsSomethingToSend) {
  Pipe input;
  Pipe output;
  Woken woken = WaitFor({input.Read(), -1, output.Write(), true}, std::nullopt, "waiting");
  EXPECT_TRUE(woken.output);
  EXPECT_FALSE(woken.input);
  woken = WaitFor({input.Read(), -1, output.Write(), false}, Clock::now(), "waiting");
  EXPECT_FALSE(woken.Any());
}

// What macOS's poll cannot do: wait on a terminal until a line is typed.
TEST(Wait, WaitsOnATerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_FALSE(
      WaitFor({terminal, -1, -1, false}, Clock::now() + milliseconds(20), "waiting").Any());
  ASSERT_EQ(write(master, "y\n", 2), 2);
  EXPECT_TRUE(WaitFor({terminal, -1, -1, false}, std::nullopt, "waiting").input);
  close(terminal);
  close(master);
}

TEST(Wait, AnUnusableDescriptorIsAnErrorOrReadsAsReady) {
  Pipe pipe;
  int gone = dup(pipe.Read());
  close(gone);
  // poll says POLLNVAL (a read then fails at once); select refuses the wait.
  try {
    EXPECT_TRUE(WaitFor({gone, -1, -1, false}, std::nullopt, "waiting").input);
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EBADF);
  }
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The unnamed route where the build has one, and the named one in both.
TEST(SaveOperations, TheUnnamedFileOnlyWhereTheBuildHasOne) {
  testing::ScratchDirectory scratch;
  const std::string directory = scratch.Path().string();
  FileOperations operations = SystemFileOperations();
  int fd = operations.createUnnamed(directory, 0644);
  if (VRXAPP_PORTABLE) {
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    EXPECT_EQ(operations.link(0, directory + "/x"), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    return;
  }
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(operations.write(fd, "unnamed", 7), 7);
  ASSERT_EQ(operations.flush(fd), 0);
  ASSERT_EQ(operations.link(fd, directory + "/form.txt"), 0);
  EXPECT_EQ(operations.link(fd, directory + "/form.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(operations.close(fd), 0);
  EXPECT_EQ(Contents(directory + "/form.txt"), "unnamed");
}

TEST(SaveOperations, TheNamedTemporaryIsExclusiveAndTakesNoTakenName) {
  testing::ScratchDirectory scratch;
  const std::string directory = scratch.Path().string();
  const std::string temporary = directory + "/.vrxapp-temporary.tmp";
  FileOperations operations = SystemFileOperations();
  ASSERT_EQ(symlink("elsewhere", (directory + "/link").c_str()), 0);
  EXPECT_EQ(operations.createExclusive(directory + "/link", 0600), -1);  // never followed
  EXPECT_EQ(errno, EEXIST);

  int fd = operations.createExclusive(temporary, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(operations.createExclusive(temporary, 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(operations.setPermissions(fd, 0640), 0);
  ASSERT_EQ(operations.write(fd, "named", 5), 5);
  ASSERT_EQ(operations.flush(fd), 0);
  ASSERT_EQ(operations.close(fd), 0);

  std::ofstream(directory + "/kept.txt") << "older";
  EXPECT_EQ(operations.linkName(temporary, directory + "/kept.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(operations.linkName(temporary, directory + "/free.txt"), 0);
  ASSERT_EQ(operations.rename(temporary, directory + "/kept.txt"), 0);
  SyncDirectory(directory);
  EXPECT_EQ(Contents(directory + "/kept.txt"), "named");
  EXPECT_EQ(Contents(directory + "/free.txt"), "named");
  EXPECT_EQ(operations.remove(directory + "/free.txt"), 0);
  EXPECT_FALSE(IsAppendOnlyDirectory(directory));
}

// A socket's count is the system's to give (a local peer takes at once): here only
// whether it answers for a socket, and not for what is none.
TEST(OutputQueue, ASocketAnswersWhereTheBuildCanAPipeNever) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_EQ(ConnectionOutputQueue(ends[0]).has_value(), !VRXAPP_PORTABLE);
  Pipe pipe;
  EXPECT_FALSE(ConnectionOutputQueue(pipe.Write()));
  EXPECT_FALSE(TerminalOutputQueue(pipe.Write()));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace vrx
