// A terminal that stops reading: once it reads again, what it had not read is thrown
// away as far as the kernel holds it, and the newest screen follows whole; and with the
// program told to end meanwhile, what it reads ends with the bytes that put it back
// (colours, cursor, paste mode), whole, behind a CAN that ends whatever sequence the
// thrown-away bytes cut.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "e2e/pty_run.h"
#include "support/scratch_directory.h"

namespace vrx::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the master side has to read, waiting up to `quiet` for more each time.
std::string ReadFor(int master, std::chrono::milliseconds quiet) {
  std::string got;
  char buffer[65536];
  for (;;) {
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(quiet.count())) <= 0) return got;
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) return got;  // EIO once the program has closed the pty
    got.append(buffer, static_cast<std::size_t>(count));
  }
}

// Whether every escape sequence in the bytes is whole: CSI with its final byte, and a
// character set with its letter.
bool SequencesWhole(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    if (i + 1 >= bytes.size()) return false;
    if (bytes[i + 1] == '(') {  // a character set: one byte more
      if (i + 2 >= bytes.size()) return false;
      i += 2;
      continue;
    }
    if (bytes[i + 1] != '[') {
      ++i;
      continue;
    }
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    if (end >= bytes.size()) return false;
    i = end;
  }
  return true;
}

// Reads until the menu stands (at most 20 s): whether it did.
bool MenuStands(int master) {
  Clock::time_point start = Clock::now();
  std::string shown;
  while (shown.find("Quit to Dos") == std::string::npos && Clock::now() - start < 20s) {
    shown += ReadFor(master, 50ms);
  }
  return shown.find("Quit to Dos") != std::string::npos;
}

// Menu moves, one at a time, that fill the terminal's queue far beyond what the pty holds;
// an even count, so that they end on the item they began with.
void MoveWhileNotReading(int master) {
  for (int move = 0; move < 1500; ++move) {
    std::string_view key = move % 2 == 0 ? "\x1b[B" : "\x1b[A";
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    std::this_thread::sleep_for(1ms);
  }
}

// The terminal answers no status request, so only the full queue shows the program that
// it is behind. Read slowly again, it gets what the pty's reading side held and what it
// read before the program's next try, then the menu drawn whole: not the 20 KB of old
// frames the kernel held.
TEST(StalledTerminal, OnceItReadsAgainTheNewestScreenTakesThePlaceOfTheFullQueue) {
  testing::ScratchDirectory scratch("vrxapp-stall");
  PtyRun run = StartOnPty(scratch.Path());
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(MenuStands(run.master)) << "the menu never stood";
  MoveWhileNotReading(run.master);
  std::this_thread::sleep_for(100ms);
  std::string after;
  char buffer[512];
  for (Clock::time_point quietSince = Clock::now(); Clock::now() - quietSince < 500ms;) {
    std::this_thread::sleep_for(10ms);
    pollfd in{run.master, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) continue;
    ssize_t count = read(run.master, buffer, sizeof buffer);
    if (count <= 0) break;
    after.append(buffer, static_cast<std::size_t>(count));
    quietSince = Clock::now();
  }
  kill(run.pid, SIGKILL);
  waitpid(run.pid, nullptr, 0);
  close(run.master);
  std::size_t cancel = after.rfind('\x18');
  ASSERT_NE(cancel, std::string::npos)
      << "no CAN: the queue was read as it was; " << after.size() << " bytes";
  EXPECT_LT(after.size(), 12288u) << "the old frames the kernel held went out; CAN at " << cancel;
  std::string newest = after.substr(cancel + 1);
  EXPECT_NE(newest.find("\x1b[2J"), std::string::npos) << "the screen not drawn whole";
  EXPECT_NE(newest.find("Quit to Dos"), std::string::npos) << newest;
}

TEST(StalledTerminal, ASigtermWhileTheTerminalReadsNothingEndsWithTheRestoreWhole) {
  testing::ScratchDirectory scratch("vrxapp-stall");
  PtyRun run = StartOnPty(scratch.Path());
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(MenuStands(run.master)) << "the menu never stood";
  MoveWhileNotReading(run.master);  // the terminal reads no more
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  Clock::time_point asked = Clock::now();
  while ((ended = waitpid(run.pid, &status, WNOHANG)) == 0 && Clock::now() - asked < 10s) {
    std::this_thread::sleep_for(1ms);
  }
  if (ended == 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
  }
  ASSERT_EQ(ended, run.pid) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;

  // The terminal reads again.
  std::string after = ReadFor(run.master, 200ms);
  close(run.master);
  std::size_t cancel = after.rfind('\x18');
  ASSERT_NE(cancel, std::string::npos)
      << "no CAN: the queue was not thrown away; " << after.size() << " bytes, ending "
      << ::testing::PrintToString(after.substr(after.size() > 200 ? after.size() - 200 : 0));
  std::string tail = after.substr(cancel + 1);
  EXPECT_LT(after.size(), 8192u) << "the queue the terminal had not read went out";
  EXPECT_TRUE(SequencesWhole(tail)) << tail;
  EXPECT_NE(tail.find("\x1b[25;1H\r\n"), std::string::npos) << "the cursor not below";
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos) << "the cursor not shown";
  const std::string pasteOff = "\x1b[?2004l";
  ASSERT_GE(tail.size(), pasteOff.size());
  EXPECT_EQ(tail.substr(tail.size() - pasteOff.size()), pasteOff) << tail;
}

}  // namespace
}  // namespace vrx::e2e
