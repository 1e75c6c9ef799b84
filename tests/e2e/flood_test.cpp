// A flood of typed bytes on a terminal of our own (a pty the test drives): 20 MB
// typed during the title. The program's memory stays small, since keys beyond its
// queue are dropped, and a SIGTERM, an Esc or a Ctrl+C afterwards ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/pty_run.h"
#include "e2e/tmux_harness.h"
#include "support/scratch_directory.h"

namespace vrx::e2e {
namespace {

// The peak resident memory of a process, in kB (VmHWM).
long PeakResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// How the flooded run is ended: a signal, or bytes typed after the flood.
struct FloodEnding {
  const char* name;
  int signal;         // 0: none
  const char* typed;  // typed after the flood
  bool atTheMenu;     // typed once the menu stands
  int status;
};

void PrintTo(const FloodEnding& ending, std::ostream* out) {
  *out << ending.name;
}

class FloodTest : public ::testing::TestWithParam<FloodEnding> {};

TEST_P(FloodTest, TwentyMegabytesTypedDuringTheTitleKeepMemorySmallAndTheEndComesAtOnce) {
  if (UnderValgrind() || VRXAPP_SANITIZED) {
    GTEST_SKIP() << "a flood of 20 MB is beyond the pace of a checked build";
  }
  const FloodEnding& ending = GetParam();
  testing::ScratchDirectory scratch("vrxapp-flood");
  PtyRun run = StartOnPty(scratch.Path());
  ASSERT_GT(run.pid, 0);
  // What the program draws is read and dropped, so that its output never blocks; the
  // menu's last item tells when the menu stands.
  std::atomic<bool> menuShown{false};
  std::thread drain([master = run.master, &menuShown] {
    char buffer[65536];
    std::string recent;
    for (ssize_t count; (count = read(master, buffer, sizeof buffer)) > 0;) {
      recent = recent.substr(recent.size() > 16 ? recent.size() - 16 : 0);
      recent.append(buffer, static_cast<std::size_t>(count));
      if (recent.find("Quit to Dos") != std::string::npos) menuShown = true;
    }
  });
  auto start = std::chrono::steady_clock::now();
  while (!InRawMode(run.master) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(InRawMode(run.master)) << "the program never took the terminal";

  constexpr std::size_t FloodBytes = 20 * 1024 * 1024;
  const std::string chunk(64 * 1024, 'a');
  auto floodStart = std::chrono::steady_clock::now();
  for (std::size_t sent = 0; sent < FloodBytes;) {
    ssize_t written = write(run.master, chunk.data(), chunk.size());
    ASSERT_GT(written, 0) << "the terminal stopped taking input";
    sent += static_cast<std::size_t>(written);
  }
  double floodSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  long peakKb = PeakResidentKb(run.pid);

  // Esc means something at the menu only; the title leaves it waiting.
  while (ending.atTheMenu && !menuShown &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto endAsked = std::chrono::steady_clock::now();
  if (ending.signal != 0) {
    ASSERT_EQ(kill(run.pid, ending.signal), 0);
  }
  std::string_view typed = ending.typed;
  ASSERT_EQ(write(run.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(run.pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - endAsked < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double endSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - endAsked).count();
  if (ended == 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
  }
  close(run.master);
  drain.join();
  std::printf("[   NOTE   ] flood taken in %.2f s, peak resident %ld kB, %s acted on in %.1f ms\n",
              floodSeconds, peakKb, ending.name, endSeconds * 1000);

  ASSERT_EQ(ended, run.pid) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ending.status);
  // Bounds far above what it takes, to tell a fault from a slow machine.
  EXPECT_LT(endSeconds, 1.0);
  EXPECT_LT(peakKb, 10 * 1024);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Endings, FloodTest, ::testing::Values(
  FloodEnding{"SIGTERM",          SIGTERM, "",     false, 128 + SIGTERM},
  FloodEnding{"EscInTheMenu",     0,       "\x1b", true,  0},
  FloodEnding{"CtrlC",            0,       "\x03", false, 128 + SIGINT}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vrx::e2e
