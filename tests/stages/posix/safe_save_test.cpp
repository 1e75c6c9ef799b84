// The safe save on a POSIX system, each step made to fail in turn through the file
// operations, by both routes (an unnamed file, or a named temporary one): an older file
// survives every failure, a caller's save takes the first free name and never replaces
// one (two callers at once included), given permissions are exact, the trial at
// start-up finds a folder that cannot take the file, and a death at any step leaves one
// complete file and no temporary one. Each test works in a fresh directory.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#if __has_include(<sys/prctl.h>)
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "output/application_file.h"
#include "output/safe_save.h"
#include "support/scratch_folder_test.h"
#include "support/whole_file.h"
#include "terminal/signals.h"
#include "vrxapp_features.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

class SafeSaveFixture : public testing::ScratchFolderTest {
 protected:
  SafeSaveFixture() : ScratchFolderTest("vrxapp-save-test") {}
};

// The two ways a save can go: through an unnamed file, or through a named temporary
// file where the file system has no unnamed files.
enum class Route { Unnamed, Named };

const char* NameOf(Route route) {
  return route == Route::Unnamed ? "unnamed file" : "named temporary file";
}

int Fail(int error) {
  errno = error;
  return -1;
}

// Whether the file system of the directory can make unnamed files.
bool HasUnnamedFiles(const fs::path& directory) {
  int fd = SystemFileOperations().createUnnamed(HeldFolder(directory.string()), 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The system calls, one of them made to fail, counting descriptors so that a failed
// save can be seen to close what it opened. The named route is taken by an unnamed
// create that reports no support.
struct FaultyOperations {
  FileOperations operations = SystemFileOperations();
  int opened = 0;
  int closed = 0;

  explicit FaultyOperations(Route route) {
    FileOperations real = SystemFileOperations();
    operations.createUnnamed = [this, real, route](const HeldFolder& folder, unsigned mode) {
      if (route == Route::Named) return Fail(EOPNOTSUPP);
      int fd = real.createUnnamed(folder, mode);
      if (fd >= 0) ++opened;
      return fd;
    };
    operations.createExclusive = [this, real](const HeldFolder& folder, const std::string& path,
                                              unsigned mode) {
      int fd = real.createExclusive(folder, path, mode);
      if (fd >= 0) ++opened;
      return fd;
    };
    operations.close = [this, real](int fd) {
      ++closed;
      return real.close(fd);
    };
  }
};

// Which save a step is taken in: the applicant's own (an older file replaced), a
// caller's (the first free name), or both.
enum Saves { Local = 1, Caller = 2, BothSaves = Local | Caller };

struct Fault {
  const char* step;
  int error;
  std::vector<Route> routes;  // where the step is taken
  std::function<void(FaultyOperations&)> inject;
  int saves = BothSaves;
};

const std::vector<Route> Both = {Route::Unnamed, Route::Named};

// clang-format off
const Fault Faults[] = {
    {"create unnamed", EACCES, {Route::Unnamed},
     [](FaultyOperations& f) {
       f.operations.createUnnamed = [](const HeldFolder&, unsigned) { return Fail(EACCES); };
     }},
    {"create", EACCES, {Route::Named},
     [](FaultyOperations& f) {
       f.operations.createExclusive = [](const HeldFolder&, const std::string&, unsigned) { return Fail(EACCES); };
     }},
    {"create, name space exhausted", EEXIST, {Route::Named},
     [](FaultyOperations& f) {
       f.operations.createExclusive = [](const HeldFolder&, const std::string&, unsigned) { return Fail(EEXIST); };
     }, Local},
    {"set permissions", EPERM, Both,
     [](FaultyOperations& f) {
       f.operations.setPermissions = [](int, unsigned) { return Fail(EPERM); };
     }, Caller},  // only a caller's file has permissions of its own
    {"write", ENOSPC, Both,
     [](FaultyOperations& f) {
       f.operations.write = [](int, const char*, std::size_t) -> long { return Fail(ENOSPC); };
     }},
    {"write, after a part", EFBIG, Both,
     [](FaultyOperations& f) {
       auto real = f.operations.write;
       auto calls = std::make_shared<int>(0);
       f.operations.write = [real, calls](int fd, const char* data, std::size_t size) -> long {
         if ((*calls)++ == 0) return real(fd, data, std::min<std::size_t>(size, 100));
         return Fail(EFBIG);
       };
     }, Local},  // a caller's few bytes go in one write
    {"write, nothing taken", EIO, Both,
     [](FaultyOperations& f) {
       f.operations.write = [](int, const char*, std::size_t) -> long { return 0; };
     }},
    {"flush", EIO, Both,
     [](FaultyOperations& f) { f.operations.flush = [](int) { return Fail(EIO); }; }},
    {"close", EIO, {Route::Named},
     [](FaultyOperations& f) {
       auto real = f.operations.close;
       f.operations.close = [real](int fd) {
         real(fd);
         return Fail(EIO);
       };
     }},
    {"link", EPERM, {Route::Unnamed},
     [](FaultyOperations& f) {
       f.operations.link = [](int, const HeldFolder&, const std::string&) { return Fail(EPERM); };
     }},
    {"link, name space exhausted", EEXIST, {Route::Unnamed},
     [](FaultyOperations& f) {
       f.operations.link = [](int, const HeldFolder&, const std::string&) { return Fail(EEXIST); };
     }, Local},  // for a caller a taken name is the next one's turn
    {"rename", EXDEV, Both,
     [](FaultyOperations& f) {
       f.operations.rename = [](const HeldFolder&, const std::string&, const std::string&) { return Fail(EXDEV); };
     }, Local},  // a caller's file never replaces one
    {"second name", EPERM, {Route::Named},
     [](FaultyOperations& f) {
       f.operations.linkName = [](const HeldFolder&, const std::string&, const std::string&) { return Fail(EPERM); };
     }, Caller},
};
// clang-format on

class SafeSaveTest : public SafeSaveFixture, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    if (GetParam() == Route::Unnamed && !HasUnnamedFiles(directory_)) {
      GTEST_SKIP() << "the scratch file system has no unnamed files (O_TMPFILE)";
    }
  }
};

// A failure at any step of either save leaves the older file as it was, no new file and
// no temporary one, and closes what it opened.
TEST_P(SafeSaveTest, AFailureAtAnyStepLeavesTheFolderAsItWas) {
  for (const Fault& fault : Faults) {
    if (std::find(fault.routes.begin(), fault.routes.end(), GetParam()) == fault.routes.end()) {
      continue;
    }
    for (Saves save : {Local, Caller}) {
      if ((fault.saves & save) == 0) continue;
      SCOPED_TRACE(std::string(fault.step) + (save == Local ? ", the local save" : ", a caller's"));
      Write("AB-VRX.APP", "the older application\r\n");
      FaultyOperations faulty(GetParam());
      fault.inject(faulty);
      try {
        if (save == Local) {
          SaveFileSafely(HeldFolder("."), "AB-VRX.APP", std::string(1000, 'n'), faulty.operations);
        } else {
          SaveFileUnderFreeName(HeldFolder("."), ApplicationFileNames("AB"), "new",
                                faulty.operations, 0600);
        }
        ADD_FAILURE() << "the save succeeded";
      } catch (const SaveError& error) {
        EXPECT_EQ(error.code().value(), fault.error);
        EXPECT_EQ(std::string(error.what()),
                  "AB-VRX.APP: " + std::generic_category().message(fault.error));
      }
      EXPECT_EQ(Read("AB-VRX.APP"), "the older application\r\n");
      EXPECT_EQ(Entries(), std::vector<std::string>{"AB-VRX.APP"});
      EXPECT_EQ(faulty.closed, faulty.opened);
    }
  }
}

TEST_P(SafeSaveTest, InterruptedAndPartialCallsStillSaveTheWholeFile) {
  const Fault hiccups[] = {
      {"a temporary name taken", 0, Both,
       [](FaultyOperations& f) {
         auto create = f.operations.createExclusive;
         auto link = f.operations.link;
         auto calls = std::make_shared<int>(0);
         f.operations.createExclusive = [create, calls](const HeldFolder& folder,
                                                        const std::string& path, unsigned mode) {
           return (*calls)++ < 3 ? Fail(EEXIST) : create(folder, path, mode);
         };
         f.operations.link = [link, calls](int fd, const HeldFolder& folder,
                                           const std::string& path) {
           return (*calls)++ < 3 ? Fail(EEXIST) : link(fd, folder, path);
         };
       }},
      {"a byte at a time", 0, Both,
       [](FaultyOperations& f) {
         auto real = f.operations.write;
         f.operations.write = [real](int fd, const char* data, std::size_t) {
           return real(fd, data, 1);
         };
       }},
      {"interrupted write and flush", 0, Both,
       [](FaultyOperations& f) {
         auto write = f.operations.write;
         auto flush = f.operations.flush;
         auto writes = std::make_shared<int>(0);
         auto flushes = std::make_shared<int>(0);
         f.operations.write = [write, writes](int fd, const char* data, std::size_t size) -> long {
           return (*writes)++ % 2 == 0 ? Fail(EINTR)
                                       : write(fd, data, std::min<std::size_t>(size, 7));
         };
         f.operations.flush = [flush, flushes](int fd) {
           return (*flushes)++ == 0 ? Fail(EINTR) : flush(fd);
         };
       }},
  };
  const std::string content = "line one\r\nline two\r\n\x84\xff\r\n";
  for (const Fault& hiccup : hiccups) {
    SCOPED_TRACE(hiccup.step);
    Write("AB-VRX.APP", "older");
    FaultyOperations faulty(GetParam());
    hiccup.inject(faulty);
    SaveFileSafely(HeldFolder("."), "AB-VRX.APP", content, faulty.operations);
    EXPECT_EQ(Read("AB-VRX.APP"), content);
    EXPECT_EQ(Entries(), std::vector<std::string>{"AB-VRX.APP"});
    EXPECT_EQ(faulty.closed, faulty.opened);
  }
}

// A free name is taken by the file itself; a taken one is replaced by way of a
// temporary name in the target's folder.
TEST_P(SafeSaveTest, ATemporaryNameIsMadeInTheTargetsDirectoryUnderItsPrefix) {
  fs::create_directory("sub");
  const HeldFolder sub("sub");
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "an older file" : "a free name");
    if (older) Write("sub/AB-VRX.APP", "older");
    std::string renamedFrom;
    const HeldFolder* renamedIn = nullptr;
    FaultyOperations faulty(GetParam());
    FileOperations real = faulty.operations;
    faulty.operations.rename = [&](const HeldFolder& folder, const std::string& from,
                                   const std::string& to) {
      renamedFrom = from;
      renamedIn = &folder;
      EXPECT_TRUE(fs::is_regular_file("sub/" + from));
      return real.rename(folder, from, to);
    };
    SaveFileSafely(sub, "AB-VRX.APP", "content", faulty.operations);
    bool renamed = older || GetParam() == Route::Named;
    EXPECT_EQ(!renamedFrom.empty(), renamed);
    if (renamed) {
      EXPECT_EQ(renamedIn, &sub);
      EXPECT_EQ(renamedFrom.rfind(TemporaryPrefix, 0), 0u);
    }
    EXPECT_EQ(Read("sub/AB-VRX.APP"), "content");
    EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});
    fs::remove("sub/AB-VRX.APP");
  }
}

// An append-only directory takes new names but never removes one: a new file is
// saved there when its name is free, an older one is never replaced, and no temporary
// name is made that could not go again. Needs a user and a file system that can set
// the flag (chattr +a).
TEST_P(SafeSaveTest, AnAppendOnlyDirectoryTakesANewFileButNoTemporaryName) {
  fs::create_directory("kept");
  std::string flag = "chattr +a '" + (directory_ / "kept").string() + "' 2>/dev/null";
  if (std::system(flag.c_str()) != 0) GTEST_SKIP() << "the append-only flag cannot be set here";
  if (!VRXAPP_HAVE_FS_IOC_GETFLAGS)
    GTEST_SKIP() << "this build cannot see Linux's append-only flag";
  struct Unflag {
    std::string command;
    ~Unflag() { [[maybe_unused]] int ignored = std::system(command.c_str()); }
  } unflag{"chattr -a '" + (directory_ / "kept").string() + "'"};
  FaultyOperations faulty(GetParam());
  if (GetParam() == Route::Unnamed) {
    SaveFileSafely(HeldFolder("kept"), "AB-VRX.APP", "new", faulty.operations);
    EXPECT_EQ(Read("kept/AB-VRX.APP"), "new");
  } else {
    std::ofstream("kept/AB-VRX.APP") << "older";
  }
  try {
    SaveFileSafely(HeldFolder("kept"), "AB-VRX.APP", "newer", faulty.operations);
    ADD_FAILURE() << "an older file was replaced in an append-only directory";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.code(), std::errc::operation_not_permitted);
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("kept")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"AB-VRX.APP"});
  EXPECT_EQ(faulty.closed, faulty.opened);
}

// What stands at a name before a caller's save: a file (its name as it is), a
// dangling symbolic link (the name and "@") or a directory (the name and "/").
void PlaceOccupant(const std::string& occupant) {
  std::string name = occupant.substr(0, occupant.find_first_of("@/"));
  if (occupant.back() == '@') {
    fs::create_symlink("elsewhere/" + name, name);
  } else if (occupant.back() == '/') {
    fs::create_directory(name);
  } else {
    std::ofstream(name, std::ios::binary) << "older " << name;
  }
}

std::string OccupantName(const std::string& occupant) {
  return occupant.substr(0, occupant.find_first_of("@/"));
}

// The occupant as it was placed: the same file, link or directory.
bool StandsAsPlaced(const std::string& occupant) {
  std::string name = OccupantName(occupant);
  fs::file_status status = fs::symlink_status(name);
  if (occupant.back() == '@') {
    return fs::is_symlink(status) && fs::read_symlink(name) == "elsewhere/" + name;
  }
  if (occupant.back() == '/') return fs::is_directory(status) && fs::is_empty(name);
  return fs::is_regular_file(status) && vrx::testing::ReadWholeFile(name) == "older " + name;
}

// A caller's save takes the first free name; whatever stands at a taken one stays as
// it was, and nothing else is made.
TEST_P(SafeSaveTest, ACallersSaveTakesTheFirstFreeNameAndLeavesTheRestAsTheyWere) {
  struct Case {
    const char* situation;
    std::vector<std::string> occupants;
    const char* taken;
    bool unlisted = false;  // the folder cannot be listed: each name is tried in turn
  };
  // clang-format off
  const Case cases[] = {
    {"a free folder",               {},                                 "AB-VRX.APP"},
    {"the name taken",              {"AB-VRX.APP"},                     "AB-VRX02.APP"},
    {"two taken",                   {"AB-VRX.APP", "AB-VRX02.APP"},     "AB-VRX03.APP"},
    {"a gap",                       {"AB-VRX.APP", "AB-VRX03.APP"},     "AB-VRX02.APP"},
    {"only a numbered one",         {"AB-VRX02.APP"},                   "AB-VRX.APP"},
    {"another abbreviation's",      {"AC-VRX.APP", "AB-VRX.APP.tmp"},   "AB-VRX.APP"},
    {"ten taken",                   {"AB-VRX.APP", "AB-VRX02.APP", "AB-VRX03.APP", "AB-VRX04.APP",
                                     "AB-VRX05.APP", "AB-VRX06.APP", "AB-VRX07.APP", "AB-VRX08.APP",
                                     "AB-VRX09.APP"},                   "AB-VRX0A.APP"},
    {"taken in small letters",      {"ab-vrx.app", "Ab-Vrx02.App"},     "AB-VRX03.APP"},
    {"a dangling link at the name", {"AB-VRX.APP@"},                    "AB-VRX02.APP"},
    {"a directory at the name",     {"AB-VRX.APP/"},                    "AB-VRX02.APP"},
    {"not listed, two taken",       {"AB-VRX.APP", "AB-VRX02.APP@"},    "AB-VRX03.APP", true},
  };
  // clang-format on
  const std::string content = "the caller's application\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fs::create_directory("elsewhere");
    for (const std::string& occupant : c.occupants) PlaceOccupant(occupant);
    FaultyOperations faulty(GetParam());
    if (c.unlisted) {
      faulty.operations.listNames = [](const HeldFolder&, std::vector<std::string>&) {
        return Fail(EIO);
      };
    }
    EXPECT_EQ(SaveFileUnderFreeName(HeldFolder("."), ApplicationFileNames("AB"), content,
                                    faulty.operations),
              c.taken);
    EXPECT_EQ(Read(c.taken), content);
    std::vector<std::string> expected = {c.taken, "elsewhere"};
    for (const std::string& occupant : c.occupants) {
      EXPECT_TRUE(StandsAsPlaced(occupant)) << occupant;
      expected.push_back(OccupantName(occupant));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_TRUE(fs::is_empty("elsewhere"));
    EXPECT_EQ(faulty.closed, faulty.opened);
    for (const std::string& name : Entries()) fs::remove_all(name);
  }
}

// A flood that has used up every name with a counter of two characters: the next
// caller's file takes the first name of three, and the one after it the second.
TEST_P(SafeSaveTest, ACallersSaveGoesOnToTheNextRunOnceOneIsUsedUp) {
  NameSpace names = ApplicationFileNames("AB");
  for (std::size_t index = 0; index < 1295; ++index) Write(names.name(index), "older");
  FaultyOperations faulty(GetParam());
  EXPECT_EQ(SaveFileUnderFreeName(HeldFolder("."), names, "new", faulty.operations),
            "AB-VR000.APP");
  EXPECT_EQ(SaveFileUnderFreeName(HeldFolder("."), names, "newer", faulty.operations),
            "AB-VR001.APP");
  EXPECT_EQ(Read("AB-VR000.APP"), "new");
  EXPECT_EQ(Read("AB-VR001.APP"), "newer");
  EXPECT_EQ(Read("AB-VRXZZ.APP"), "older");
  EXPECT_EQ(Entries().size(), 1295u + 2);
  EXPECT_EQ(faulty.closed, faulty.opened);
}

// With every name taken (here a space of three) the save fails as any failed save
// does, naming the first and the last.
TEST_P(SafeSaveTest, ACallersSaveWithEveryNameTakenFailsAndTouchesNothing) {
  const NameSpace all = ApplicationFileNames("AB");
  const NameSpace three{3, all.name};
  std::vector<std::string> names;
  for (std::size_t index = 0; index < three.size; ++index) names.push_back(three.name(index));
  for (const std::string& name : names) PlaceOccupant(name);
  FaultyOperations faulty(GetParam());
  try {
    SaveFileUnderFreeName(HeldFolder("."), three, "new", faulty.operations);
    ADD_FAILURE() << "the save succeeded";
  } catch (const SaveError& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
    EXPECT_EQ(std::string(error.what()), "AB-VRX.APP: all 3 names up to AB-VRX03.APP are taken");
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Entries(), sorted);
  for (const std::string& name : names) EXPECT_TRUE(StandsAsPlaced(name)) << name;
  EXPECT_EQ(faulty.closed, faulty.opened);
}

// Permissions given are the file's exactly, whatever the umask, and are its own before
// the first byte of the answers is in it; a named temporary file is created readable by
// its owner only. None given, the file has what the umask leaves.
TEST_P(SafeSaveTest, GivenPermissionsAreExactAndInPlaceBeforeTheAnswersGoIn) {
  struct Case {
    mode_t umask;
    Permissions permissions;
    unsigned wanted;
  };
  // clang-format off
  const Case cases[] = {
    {000,  0600,         0600},
    {077,  0600,         0600},
    {0277, 0600,         0600},  // the umask would take the owner's writing away
    {000,  0640,         0640},
    {077,  0640,         0640},
    {022,  std::nullopt, 0644},
    {000,  std::nullopt, 0666},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (OlderFile olderFile : {OlderFile::Replaced, OlderFile::Kept}) {
      SCOPED_TRACE(std::to_string(c.wanted) + (olderFile == OlderFile::Kept ? " kept" : ""));
      FaultyOperations faulty(GetParam());
      FileOperations real = faulty.operations;
      std::vector<unsigned> created;
      std::vector<unsigned> whileWriting;
      faulty.operations.createUnnamed = [&](const HeldFolder& folder, unsigned mode) {
        int fd = real.createUnnamed(folder, mode);
        if (fd >= 0) created.push_back(mode);
        return fd;
      };
      faulty.operations.createExclusive = [&](const HeldFolder& folder, const std::string& path,
                                              unsigned mode) {
        created.push_back(mode);
        return real.createExclusive(folder, path, mode);
      };
      faulty.operations.write = [&](int fd, const char* data, std::size_t size) {
        struct stat info {};
        fstat(fd, &info);
        whileWriting.push_back(info.st_mode & 07777);
        return real.write(fd, data, size);
      };
      Write("AB-VRX.APP", "older");
      mode_t before = umask(c.umask);
      std::string name = "AB-VRX.APP";
      if (olderFile == OlderFile::Kept) {
        name = SaveFileUnderFreeName(HeldFolder("."), ApplicationFileNames("AB"), "answers",
                                     faulty.operations, c.permissions);
      } else {
        SaveFileSafely(HeldFolder("."), name, "answers", faulty.operations, c.permissions);
      }
      umask(before);
      struct stat info {};
      ASSERT_EQ(stat(name.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.wanted) << std::oct << (info.st_mode & 07777);
      EXPECT_EQ(whileWriting, std::vector<unsigned>{c.wanted});
      EXPECT_EQ(created, std::vector<unsigned>{c.permissions ? 0600u : 0666u});
      EXPECT_EQ(faulty.closed, faulty.opened);
      for (const std::string& entry : Entries()) fs::remove(entry);
    }
  }
}

// Two callers who typed the same abbreviation answer Y at the same instant: two whole
// files, one each, every time. The two processes meet at a barrier just before their
// first link, so that both reach for the free name together.
TEST_P(SafeSaveTest, TwoCallersSavingOneAbbreviationAtOnceLeaveTwoWholeFiles) {
  constexpr int Rounds = 20;
  struct Shared {
    pthread_barrier_t barrier;
    char taken[2][32];
  };
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared* shared = new (memory) Shared{};
  pthread_barrierattr_t attributes;
  pthread_barrierattr_init(&attributes);
  pthread_barrierattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  // Each caller's answers are many lines of its own letter: any mixing shows.
  const std::string contents[2] = {std::string(64 * 1024, 'A'), std::string(64 * 1024, 'B')};
  int plainNameTo[2] = {0, 0};
  int wholeRounds = 0;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(pthread_barrier_init(&shared->barrier, &attributes, 2), 0);
    pid_t callers[2];
    for (int caller = 0; caller < 2; ++caller) {
      callers[caller] = fork();
      ASSERT_GE(callers[caller], 0);
      if (callers[caller] != 0) continue;
      FaultyOperations faulty(GetParam());
      FileOperations real = faulty.operations;
      bool met = false;
      auto meet = [&] {
        if (!met) pthread_barrier_wait(&shared->barrier);
        met = true;
      };
      faulty.operations.link = [&](int fd, const HeldFolder& folder, const std::string& path) {
        meet();
        return real.link(fd, folder, path);
      };
      faulty.operations.linkName = [&](const HeldFolder& folder, const std::string& from,
                                       const std::string& to) {
        meet();
        return real.linkName(folder, from, to);
      };
      int status = 0;
      try {
        std::string name = SaveFileUnderFreeName(HeldFolder("."), ApplicationFileNames("AB"),
                                                 contents[caller], faulty.operations, 0600);
        std::snprintf(shared->taken[caller], sizeof shared->taken[caller], "%s", name.c_str());
      } catch (const SaveError&) {
        status = 1;
      }
      _exit(status);
    }
    for (pid_t caller : callers) {
      int status = -1;
      waitpid(caller, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    pthread_barrier_destroy(&shared->barrier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"AB-VRX.APP", "AB-VRX02.APP"}));
    bool whole = true;
    for (int caller = 0; caller < 2; ++caller) {
      std::string taken = shared->taken[caller];
      whole &= Read(taken) == contents[caller];
      EXPECT_EQ(Read(taken), contents[caller]) << "caller " << caller << " in " << taken;
      if (taken == "AB-VRX.APP") ++plainNameTo[caller];
    }
    wholeRounds += whole && Entries().size() == 2;
    for (const std::string& name : Entries()) fs::remove(name);
    std::memset(shared->taken, 0, sizeof shared->taken);
  }
  pthread_barrierattr_destroy(&attributes);
  munmap(memory, sizeof(Shared));
  std::printf(
      "[   NOTE   ] %s: %d of %d rounds left two whole files; the free name went %d "
      "times to the first caller, %d times to the second\n",
      NameOf(GetParam()), wholeRounds, Rounds, plainNameTo[0], plainNameTo[1]);
  EXPECT_EQ(wholeRounds, Rounds);
}

// Savers of one abbreviation at once, where all but five names of two characters are
// taken: every one gets a name of its own, the first five of them the last names of two
// characters and the rest the first of three; none fails, and no file is mixed.
TEST_P(SafeSaveTest, SaversAtOnceUseUpARunAndGoOnIntoTheNext) {
  constexpr int Savers = 20;
  NameSpace names = ApplicationFileNames("AB");
  for (std::size_t index = 0; index < 1290; ++index) Write(names.name(index), "older");
  pthread_barrier_t* barrier = static_cast<pthread_barrier_t*>(
      mmap(nullptr, sizeof(pthread_barrier_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
           -1, 0));
  ASSERT_NE(barrier, MAP_FAILED);
  pthread_barrierattr_t attributes;
  pthread_barrierattr_init(&attributes);
  pthread_barrierattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  ASSERT_EQ(pthread_barrier_init(barrier, &attributes, Savers), 0);
  std::vector<pid_t> savers;
  for (int saver = 0; saver < Savers; ++saver) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid != 0) {
      savers.push_back(pid);
      continue;
    }
    FaultyOperations faulty(GetParam());
    pthread_barrier_wait(barrier);
    int status = 0;
    try {
      SaveFileUnderFreeName(HeldFolder("."), names,
                            std::string(4096, static_cast<char>('a' + saver)), faulty.operations,
                            0600);
    } catch (const SaveError&) {
      status = 1;
    }
    _exit(status);
  }
  for (pid_t pid : savers) {
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  pthread_barrier_destroy(barrier);
  pthread_barrierattr_destroy(&attributes);
  munmap(barrier, sizeof(pthread_barrier_t));
  std::set<std::string> letters;
  for (std::size_t index = 1290; index < 1290 + Savers; ++index) {
    std::string bytes = Read(names.name(index));
    ASSERT_EQ(bytes.size(), 4096u) << names.name(index);
    EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << names.name(index);
    letters.insert(bytes.substr(0, 1));
  }
  EXPECT_EQ(letters.size(), static_cast<std::size_t>(Savers));
  EXPECT_EQ(Entries().size(), 1290u + Savers);
  EXPECT_TRUE(fs::exists("AB-VRXZZ.APP"));
  EXPECT_TRUE(fs::exists("AB-VR00E.APP"));
}

// The trial at start-up meets each failure a save could meet there and says which,
// naming the folder; it leaves nothing behind, found or not.
TEST_P(SafeSaveTest, TheTrialFindsAFolderThatCannotTakeTheFileAndLeavesNothing) {
  struct Trial {
    Fault fault;
    bool keptOnly;       // only a save that keeps older files needs the step
    const char* reason;  // nullptr: the system's message for the error
  };
  const Trial trials[] = {
      {{"create unnamed",
        EACCES,
        {Route::Unnamed},
        [](FaultyOperations& f) {
          f.operations.createUnnamed = [](const HeldFolder&, unsigned) { return Fail(EACCES); };
        }},
       false,
       nullptr},
      {{"create",
        EROFS,
        {Route::Named},
        [](FaultyOperations& f) {
          f.operations.createExclusive = [](const HeldFolder&, const std::string&, unsigned) {
            return Fail(EROFS);
          };
        }},
       false,
       nullptr},
      {{"set permissions", EPERM, Both,
        [](FaultyOperations& f) {
          f.operations.setPermissions = [](int, unsigned) { return Fail(EPERM); };
        }},
       false,
       nullptr},
      {{"write: no room", ENOSPC, Both,
        [](FaultyOperations& f) {
          f.operations.write = [](int, const char*, std::size_t) -> long { return Fail(ENOSPC); };
        }},
       false,
       nullptr},
      {{"write: a quota", EDQUOT, Both,
        [](FaultyOperations& f) {
          auto real = f.operations.write;
          f.operations.write = [real](int fd, const char* data, std::size_t size) -> long {
            return size > 1000 ? Fail(EDQUOT) : real(fd, data, size);
          };
        }},
       false,
       nullptr},
      {{"flush", EIO, Both,
        [](FaultyOperations& f) { f.operations.flush = [](int) { return Fail(EIO); }; }},
       false,
       nullptr},
      {{"close", EIO, Both,
        [](FaultyOperations& f) {
          auto real = f.operations.close;
          f.operations.close = [real](int fd) {
            real(fd);
            return Fail(EIO);
          };
        }},
       false,
       nullptr},
      {{"no hard links",
        EPERM,
        {Route::Named},
        [](FaultyOperations& f) {
          f.operations.linkName = [](const HeldFolder&, const std::string&, const std::string&) {
            return Fail(EPERM);
          };
        }},
       true,
       "a file cannot be given a second name here (a hard link): Operation not permitted"},
  };
  for (OlderFile olderFile : {OlderFile::Replaced, OlderFile::Kept}) {
    for (Permissions permissions : {Permissions{}, Permissions{0600}}) {
      FaultyOperations sound(GetParam());
      EXPECT_EQ(DirectoryRefusal(HeldFolder("."), olderFile, permissions, sound.operations), "");
      EXPECT_TRUE(Entries().empty());
      EXPECT_EQ(sound.closed, sound.opened);
    }
    for (const Trial& trial : trials) {
      const Fault& fault = trial.fault;
      if (std::find(fault.routes.begin(), fault.routes.end(), GetParam()) == fault.routes.end()) {
        continue;
      }
      SCOPED_TRACE(std::string(fault.step) + (olderFile == OlderFile::Kept ? ", kept" : ""));
      FaultyOperations faulty(GetParam());
      fault.inject(faulty);
      std::string reason =
          trial.reason ? trial.reason : std::generic_category().message(fault.error);
      bool found = olderFile == OlderFile::Kept || !trial.keptOnly;
      EXPECT_EQ(DirectoryRefusal(HeldFolder("."), olderFile, 0600, faulty.operations),
                found ? ".: " + reason : "");
      EXPECT_TRUE(Entries().empty());
      EXPECT_EQ(faulty.closed, faulty.opened);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, SafeSaveTest, ::testing::Values(Route::Unnamed, Route::Named),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return info.param == Route::Unnamed ? "Unnamed" : "Named";
                         });

// The moments of a save at which the process is made to die.
enum class Moment { Created, PartWritten, Flushed, Linked, Renamed };

struct DeathAt {
  const char* name;
  Moment moment;
};

// clang-format off
const DeathAt Deaths[] = {
  {"after the create",       Moment::Created},
  {"after part of the text", Moment::PartWritten},
  {"after the flush",        Moment::Flushed},
  {"after the link",         Moment::Linked},    // the unnamed route only
  {"after the rename",       Moment::Renamed},
};
// clang-format on

// The real calls, but the process dies by `signal` right after the step at `moment`.
FileOperations DyingAt(Moment moment, int signal, Route route) {
  FileOperations real = SystemFileOperations();
  FileOperations dying = real;
  auto die = [signal, moment](Moment now) {
    if (now == moment) raise(signal);
  };
  dying.createUnnamed = [=](const HeldFolder& folder, unsigned mode) {
    if (route == Route::Named) return Fail(EOPNOTSUPP);
    int fd = real.createUnnamed(folder, mode);
    die(Moment::Created);
    return fd;
  };
  dying.createExclusive = [=](const HeldFolder& folder, const std::string& path, unsigned mode) {
    int fd = real.createExclusive(folder, path, mode);
    die(Moment::Created);
    return fd;
  };
  dying.write = [=](int fd, const char* data, std::size_t size) {
    long written = real.write(fd, data, std::min<std::size_t>(size, 10));
    die(Moment::PartWritten);
    return written;
  };
  dying.flush = [=](int fd) {
    int flushed = real.flush(fd);
    die(Moment::Flushed);
    return flushed;
  };
  dying.link = [=](int fd, const HeldFolder& folder, const std::string& path) {
    int linked = real.link(fd, folder, path);
    if (linked == 0) die(Moment::Linked);
    return linked;
  };
  dying.rename = [=](const HeldFolder& folder, const std::string& from, const std::string& to) {
    int renamed = real.rename(folder, from, to);
    die(Moment::Renamed);
    return renamed;
  };
  return dying;
}

// Saves over an older file in a child that dies at the moment; returns the signal it
// died by, or -1.
int SaveAndDie(Moment moment, int signal, Route route, const std::string& content) {
  pid_t child = fork();
  if (child == 0) {
    // A crash here is on purpose: no core file.
#ifdef PR_SET_DUMPABLE
    prctl(PR_SET_DUMPABLE, 0);
#else
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#endif
    if (!InstallSignalHandlers()) _exit(125);
    SaveFileSafely(HeldFolder("."), "AB-VRX.APP", content, DyingAt(moment, signal, route));
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

// Death at every step of a save: the older file is intact or the new one complete,
// and a copy is left only by a SIGKILL between the link and the rename. A dying
// signal that can be handled removes a named temporary file; a SIGKILL in the named
// route cannot, so the named route is shown the handled death only.
TEST_F(SafeSaveFixture, DeathDuringTheSaveLeavesOneCompleteFileAndNoCopy) {
  bool unnamed = HasUnnamedFiles(directory_);
  RecordProperty("unnamed_files", unnamed ? "yes" : "no");
  std::printf("[   NOTE   ] the scratch file system %s unnamed files (O_TMPFILE)\n",
              unnamed ? "has" : "has no");
  const std::string older = "the older application\r\n";
  const std::string newer(3000, 'n');
  struct Way {
    Route route;
    int signal;
  };
  std::vector<Way> ways = {{Route::Named, SIGSEGV}};
  if (unnamed) ways.insert(ways.begin(), {{Route::Unnamed, SIGKILL}, {Route::Unnamed, SIGSEGV}});
  for (const Way& way : ways) {
    for (const DeathAt& death : Deaths) {
      if (death.moment == Moment::Linked && way.route == Route::Named) continue;
      SCOPED_TRACE(std::string(NameOf(way.route)) + ", " + strsignal(way.signal) + " " +
                   death.name);
      Write("AB-VRX.APP", older);
      EXPECT_EQ(SaveAndDie(death.moment, way.signal, way.route, newer), way.signal);
      std::vector<std::string> entries = Entries();
      EXPECT_EQ(Read("AB-VRX.APP"), death.moment == Moment::Renamed ? newer : older);
      bool window = death.moment == Moment::Linked && way.signal == SIGKILL;
      ASSERT_EQ(entries.size(), window ? 2u : 1u);
      if (window) {
        EXPECT_EQ(entries[0].rfind(TemporaryPrefix, 0), 0u) << entries[0];
        EXPECT_EQ(Read(entries[0]), newer) << "the copy left is complete";
        fs::remove(entries[0]);
      }
    }
  }
}

volatile std::sig_atomic_t terminationsHandled = 0;
void CountTermination(int) {
  terminationsHandled = terminationsHandled + 1;
}

TEST_F(SafeSaveFixture, ASignalDuringTheSaveIsHandledOnlyOnceTheSaveIsOver) {
  struct sigaction counting {};
  counting.sa_handler = CountTermination;
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGTERM, &counting, &before), 0);
  terminationsHandled = 0;

  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    FileOperations operations = SystemFileOperations();
    FileOperations real = operations;
    int handledWhileWriting = -1;
    operations.write = [&](int fd, const char* data, std::size_t size) -> long {
      raise(SIGTERM);
      handledWhileWriting = terminationsHandled;
      return failing ? Fail(ENOSPC) : real.write(fd, data, size);
    };
    int handledBefore = terminationsHandled;
    try {
      SaveFileSafely(HeldFolder("."), "AB-VRX.APP", "content", operations);
      EXPECT_FALSE(failing);
    } catch (const SaveError&) {
      EXPECT_TRUE(failing);
    }
    EXPECT_EQ(handledWhileWriting, handledBefore);
    EXPECT_EQ(terminationsHandled, handledBefore + 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{"AB-VRX.APP"});
  }
  sigaction(SIGTERM, &before, nullptr);
}

}  // namespace
}  // namespace vrx
