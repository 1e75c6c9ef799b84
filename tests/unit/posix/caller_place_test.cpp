// Callers' places in a folder on a POSIX system. A place's lock is its process's, so each
// caller here is a process of its own: its place counts while it runs, the counter's own
// never does; once it is killed its place is found without a caller and removed, as is
// a place left half made long ago, while one being made just now is neither counted nor
// removed; a place given up leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/caller_place.h"
#include "support/scratch_directory.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A caller in a process of its own, holding its place until it is killed.
pid_t CallerWithAPlace(const std::shared_ptr<const HeldFolder>& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    CallerPlace place;
    char taken = place.Take(folder) == 0 ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char taken = 'n';
  if (read(ready[0], &taken, 1) != 1 || taken != 'y') ADD_FAILURE() << "no place taken";
  close(ready[0]);
  return pid;
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(CallerPlace, OnlyCallersWhoAreOnCount) {
  testing::ScratchDirectory scratch;
  auto folder = std::make_shared<const HeldFolder>(".");
  ASSERT_TRUE(folder->Held());
  pid_t first = CallerWithAPlace(folder);
  pid_t second = CallerWithAPlace(folder);
  CallerPlace own;
  ASSERT_EQ(own.Take(folder), 0);
  EXPECT_TRUE(IsCallerPlaceName(own.Name()));
  EXPECT_EQ(CallersOn(*folder, own), 2u);

  Kill(first);
  // Half made: one left by a caller who died making it, and one a caller makes now.
  const std::string old = ".vrxapp-taking-1-1", fresh = ".vrxapp-taking-2-2";
  std::ofstream(old).close();
  std::ofstream(fresh).close();
  timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), longAgo, 0), 0);
  EXPECT_EQ(CallersOn(*folder, own), 1u) << "a killed caller's place counts";
  std::set<std::string> names = NamesIn(".");
  EXPECT_EQ(names.count(old), 0u) << "a place half made long ago stays";
  EXPECT_EQ(names.count(fresh), 1u) << "a place being made was removed";
  EXPECT_EQ(
      std::count_if(names.begin(), names.end(),
                    [](const std::string& name) { return name.rfind(".vrxapp-caller-", 0) == 0; }),
      2)
      << "the killed caller's place is left";

  Kill(second);
  EXPECT_EQ(CallersOn(*folder, own), 0u);
  own.GiveUp();
  fs::remove(fresh);
  EXPECT_EQ(NamesIn("."), std::set<std::string>{}) << "a place given up stays";
}

}  // namespace
}  // namespace vrx
