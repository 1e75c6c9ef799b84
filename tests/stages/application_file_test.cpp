// The application file: both layouts byte for byte, its names, and the safe save:
// an older file survives every failure, a planted link is replaced, not followed, a
// caller's file never replaces one (two at once included), its permissions are exact,
// a folder that cannot take a file is found by a trial, and no temporary file is ever
// left behind. Each test works in a fresh directory.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "terminal/signals.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

class ApplicationFileTest : public ::testing::Test {
 protected:
  static std::string Read(const fs::path& path) { return vrx::testing::ReadWholeFile(path); }
  static void Write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Every name in the directory, hidden ones included, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::ScratchDirectory scratch_{"vrxapp-file-test"};
  const fs::path& directory_ = scratch_.Path();
};

// What the editors return for a form in which nothing was typed.
ApplicationRecord EmptyApplication() {
  ApplicationRecord record;
  for (std::string* phone :
       {&record.VoiceNumber, &record.BoardNumber1, &record.BoardNumber2, &record.BoardNumber3,
        &record.BoardNumber4, &record.BoardNumber5, &record.BoardNumber6, &record.NodeNumber1,
        &record.NodeNumber2, &record.NodeNumber3, &record.NodeNumber4, &record.NodeNumber5}) {
    *phone = "()-";
  }
  return record;
}

ApplicationRecord FilledApplication() {
  ApplicationRecord r;
  r.Handle = "Dark Lord";
  r.Abbreviation = "DL";
  r.RealName = "John Smith";
  r.VoiceNumber = "(555)123-4567";
  r.Age = "17";
  r.Sex = "M";
  r.ModemTypes = "USR 14.4 \x84\x7f";
  r.TimeToGive = "Lots";
  r.UploadsPerWeek = "5";
  r.CallsLongDistance = "Y";
  r.OtherAffiliations = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  r.BoardName1 = "The Pit";
  r.BoardNumber1 = "(111)111-1111";
  r.BoardName2 = " padded  ";
  r.BoardNumber2 = "(222)2-";
  r.BoardName3 = "";
  r.BoardNumber3 = "()-";
  r.BoardName4 = "Four";
  r.BoardNumber4 = "(444)444-4444";
  r.BoardName5 = "Five";
  r.BoardNumber5 = "(555)555-5555";
  r.BoardName6 = "Six";
  r.BoardNumber6 = "(666)666-6666";
  r.SiteBoardName = "Slamm HQ";
  r.SiteSoftware = "Renegade";
  r.SiteNodeCount = "2";
  r.SiteNup = "secret";
  r.NodeNumber1 = "(333)333-3333";
  r.NodeBaud1 = "14400";
  r.NodeNumber2 = "(777)7-";
  r.NodeBaud2 = "2400";
  r.NodeNumber3 = "()-";
  r.NodeNumber4 = "()-";
  r.NodeNumber5 = "()-";
  r.SysOp1 = "Dark Lord";
  r.CoSysOp1 = "Ace";
  r.PositionHq = "X";
  r.PositionDistro = "anything typed";
  return r;
}

// The personal answers of FilledApplication, in the personal layout's spelling.
const std::string PersonalBody =
    "Handle         : Dark Lord\r\n"
    "2 Letter Abb   : DL\r\n"
    "Real Name      : John Smith\r\n"
    "Voice Number   : (555)123-4567\r\n"
    "Age            : 17\r\n"
    "Sex            : M\r\n"
    "Modem Type(s)  : USR 14.4 \x84\x7f\r\n"
    "How Much Time? : Lots\r\n"
    "U/L's Weekly   : 5\r\n"
    "Call Ld?       : Y\r\n"
    "Past Affil's   : ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\r\n"
    "Board Name 1   : The Pit\r\n"
    "Board Number 1 : (111)111-1111\r\n"
    "Board Name 2   :  padded  \r\n"
    "Board Number 2 : (222)2-\r\n"
    "Board Name 3   : \r\n"
    "Board Number 3 : ()-\r\n"
    "Board Name 4   : Four\r\n"
    "Board Number 4 : (444)444-4444\r\n"
    "Board Name 5   : Five\r\n"
    "Board Number 5 : (555)555-5555\r\n"
    "Board Name 6   : Six\r\n"
    "board Number 6 : (666)666-6666\r\n";

TEST_F(ApplicationFileTest, CourierAndMemberFilesHoldThePersonalLayout) {
  WriteApplicationFile(FilledApplication(), MenuChoice::Courier);
  EXPECT_EQ(Read("DL-VRX.APP"), "                     VRX Courier Application\r\n" + PersonalBody);

  WriteApplicationFile(FilledApplication(), MenuChoice::Member);
  EXPECT_EQ(Read("DL-VRX.APP"), "                     VRX Member Application\r\n" + PersonalBody);
  EXPECT_EQ(Entries(), std::vector<std::string>{"DL-VRX.APP"});
}

TEST_F(ApplicationFileTest, TheFileGoesIntoTheDirectoryGivenAndNowhereElse) {
  fs::create_directory("applications");
  WriteApplicationFile(FilledApplication(), MenuChoice::Courier, LocalFolder("applications"));
  EXPECT_EQ(Read("applications/DL-VRX.APP"),
            "                     VRX Courier Application\r\n" + PersonalBody);
  EXPECT_EQ(Entries(), std::vector<std::string>{"applications"});
  EXPECT_THROW(
      WriteApplicationFile(FilledApplication(), MenuChoice::Courier, LocalFolder("missing")),
      std::system_error);
}

TEST_F(ApplicationFileTest, SiteFileHoldsTheSiteLayout) {
  WriteApplicationFile(FilledApplication(), MenuChoice::Site);
  EXPECT_EQ(Read("DL-VRX.APP"),
            "                         -/-\\- VRX Information -/-\\-\r\n"
            "Handle         : Dark Lord\r\n"
            "2 letter Abb   : DL\r\n"
            "Real Name      : John Smith\r\n"
            "Voice Number   : (555)123-4567\r\n"
            "Age            : 17\r\n"
            "Sex            : M\r\n"
            "Modem Type(s)  : USR 14.4 \x84\x7f\r\n"
            "How Much Time? : Lots\r\n"
            "U/L's Weekly   : 5\r\n"
            "Call Ld?       : Y\r\n"
            "Past Affil's   : ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\r\n"
            "Board Name 1   : The Pit\r\n"
            "Board Number 1 : (111)111-1111\r\n"
            "Board Name 2   :  padded  \r\n"
            "Board Number 2 : (222)2-\r\n"
            "Board Name 3   : \r\n"
            "Board Number 3 : ()-\r\n"
            "Board Name 4   : Four\r\n"
            "Board Number 4 : (444)444-4444\r\n"
            "Board Name 5   : Five\r\n"
            "Board Number 5 : (555)555-5555\r\n"
            "Board Name 6   : Six\r\n"
            "Board Number 6 : (666)666-6666\r\n"
            "                  -/-\\- VRX Distro Information -/-\\-\r\n"
            "Board Name     : Slamm HQ\r\n"
            "Software       : Renegade\r\n"
            "Total Node(s)  : 2\r\n"
            "Nup(if one)    : secret\r\n"
            "Node 1 Number  : (333)333-3333\r\n"
            "Node 1 Baud    : 14400\r\n"
            "Node 2 Number  : (777)7-\r\n"
            "Node 2 Baud    : 2400\r\n"
            "Node 3 Number  : ()-\r\n"
            "Node 3 Baud    : \r\n"
            "Node 4 Number  : ()-\r\n"
            "Node 4 Baud    : \r\n"
            "Node 5 Number  : ()-\r\n"
            "Node 5 Baud    : \r\n"
            "SysOp #1       : Dark Lord\r\n"
            "SysOp #2       : \r\n"
            "CoSysOp #1     : Ace\r\n"
            "CoSysOp #2     : \r\n"
            "CoSysOp #3     : \r\n"
            "Headquater?    : X\r\n"
            "Slamm Site?    : anything typed\r\n"
            "Member Site?   : \r\n");
}

TEST_F(ApplicationFileTest, AnApplicationLeftEmptyHasItsLayoutsBareSize) {
  struct Case {
    MenuChoice choice;
    std::uintmax_t size;
    std::string firstLines;
  };
  const Case cases[] = {
      {MenuChoice::Courier, 504,
       "                     VRX Courier Application\r\nHandle         : \r\n"},
      {MenuChoice::Member, 503,
       "                     VRX Member Application\r\nHandle         : \r\n"},
      {MenuChoice::Site, 999,
       "                         -/-\\- VRX Information -/-\\-\r\nHandle         : \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    WriteApplicationFile(EmptyApplication(), c.choice);
    EXPECT_EQ(fs::file_size("-VRX.APP"), c.size);
    EXPECT_EQ(Read("-VRX.APP").substr(0, c.firstLines.size()), c.firstLines);
  }
}

TEST_F(ApplicationFileTest, TheNameIsTheAbbreviationThenDashVrxDotApp) {
  struct Case {
    std::string abbreviation;
    std::string name;
  };
  const Case cases[] = {
      {"AB", "AB-VRX.APP"},
      {"A", "A-VRX.APP"},
      {"", "-VRX.APP"},
      {"\x8E\xE1", "\xC3\x84\xC3\x9F-VRX.APP"},  // CP437 Ä and ß name the file in UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApplicationRecord record = EmptyApplication();
    record.Abbreviation = c.abbreviation;
    std::string saved = WriteApplicationFile(record, MenuChoice::Courier);
    EXPECT_EQ(saved, (fs::canonical(scratch_.Path()) / c.name).string());
    EXPECT_TRUE(fs::is_regular_file(c.name));
    EXPECT_EQ(Read(c.name).substr(46, 19), "Handle         : \r\n");
    fs::remove(c.name);
    EXPECT_TRUE(Entries().empty());
  }
}

TEST_F(ApplicationFileTest, ANameHoldingASeparatorIsRefusedAndNoFileIsMadeAnywhere) {
  fs::create_directory("A");
  for (std::string abbreviation : {"A/", "/", "./", "\\", "A\\", ":", "A:"}) {
    SCOPED_TRACE(abbreviation);
    ApplicationRecord record = EmptyApplication();
    record.Abbreviation = abbreviation;
    try {
      WriteApplicationFile(record, MenuChoice::Site);
      ADD_FAILURE() << "the name was accepted";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::errc::invalid_argument);
      EXPECT_EQ(std::string(error.what()).rfind(abbreviation + "-VRX.APP: ", 0), 0u)
          << error.what();
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"A"});
    EXPECT_TRUE(fs::is_empty("A"));
  }
  EXPECT_FALSE(fs::exists("/-VRX.APP"));

  // Dots alone separate nothing: "..-VRX.APP" is a plain name here.
  ApplicationRecord dots = EmptyApplication();
  dots.Abbreviation = "..";
  WriteApplicationFile(dots, MenuChoice::Member);
  EXPECT_EQ(fs::file_size("..-VRX.APP"), 503u + 2);
}

TEST_F(ApplicationFileTest, AnOlderLongerFileIsReplacedCompletely) {
  Write("AB-VRX.APP", std::string(5000, '#'));
  ApplicationRecord record = EmptyApplication();
  record.Abbreviation = "AB";
  WriteApplicationFile(record, MenuChoice::Courier);
  EXPECT_EQ(fs::file_size("AB-VRX.APP"), 504u + 2);
  EXPECT_EQ(Read("AB-VRX.APP").find('#'), std::string::npos);
  EXPECT_EQ(Entries(), std::vector<std::string>{"AB-VRX.APP"});
}

TEST_F(ApplicationFileTest, ALinkPlantedAtTheNameIsReplacedAndItsTargetLeftAlone) {
  fs::create_directory("elsewhere");
  Write("elsewhere/victim", "keep me");
  ApplicationRecord record = EmptyApplication();
  record.Abbreviation = "AB";
  record.Handle = "new";

  fs::create_symlink("elsewhere/victim", "AB-VRX.APP");
  WriteApplicationFile(record, MenuChoice::Courier);
  EXPECT_EQ(Read("elsewhere/victim"), "keep me");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("AB-VRX.APP")));
  EXPECT_EQ(Read("AB-VRX.APP").substr(46, 22), "Handle         : new\r\n");

  // A dangling link would have made a new file at its target.
  fs::remove("AB-VRX.APP");
  fs::create_symlink("elsewhere/planted", "AB-VRX.APP");
  WriteApplicationFile(record, MenuChoice::Courier);
  EXPECT_FALSE(fs::exists(fs::symlink_status("elsewhere/planted")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("AB-VRX.APP")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"AB-VRX.APP", "elsewhere"}));
}

TEST_F(ApplicationFileTest, TheNewFileHasTheModeAPlainCreateGives) {
  for (mode_t mask : {022, 077}) {
    mode_t before = umask(mask);
    WriteApplicationFile(EmptyApplication(), MenuChoice::Courier);
    umask(before);
    struct stat info {};
    ASSERT_EQ(stat("-VRX.APP", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
  }
}

// A caller's names, in the order they are tried: the plain name, the counter of two in
// base 36 after XX-VRX, then the counter growing into "VRX" from its end, each run
// passing over what an earlier one gave; the last name is XX-ZZZZZ.APP.
TEST_F(ApplicationFileTest, ACallersNamesRunFromTheCounterAfterVrxToFiveCharacters) {
  struct Case {
    std::size_t index;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {
    {0,        "AB-VRX.APP"},
    {1,        "AB-VRX02.APP"},
    {8,        "AB-VRX09.APP"},
    {9,        "AB-VRX0A.APP"},   // base 36: 09, then 0A
    {1294,     "AB-VRXZZ.APP"},   // the last of two characters
    {1295,     "AB-VR000.APP"},
    {44062,    "AB-VRWZZ.APP"},
    {44063,    "AB-VRY00.APP"},   // VRX00 to VRXZZ were the run before
    {46654,    "AB-VRZZZ.APP"},
    {46655,    "AB-V0000.APP"},
    {1306366,  "AB-VQZZZ.APP"},
    {1306367,  "AB-VS000.APP"},   // VR000 to VRZZZ passed over
    {1679614,  "AB-VZZZZ.APP"},
    {1679615,  "AB-00000.APP"},
    {53747710, "AB-UZZZZ.APP"},
    {53747711, "AB-W0000.APP"},   // V0000 to VZZZZ passed over
    {60466174, "AB-ZZZZZ.APP"},
  };
  // clang-format on
  NameSpace names = ApplicationFileNames("AB");
  EXPECT_EQ(names.size, 60466175u);
  for (const Case& c : cases) EXPECT_EQ(names.name(c.index), c.name) << c.index;
  EXPECT_EQ(ApplicationFileNames("A").name(1295), "A-VR000.APP");
  EXPECT_EQ(ApplicationFileNames("").name(1679615), "-00000.APP");
  EXPECT_THROW(ApplicationFileNames("A/"), SaveError);
}

// Every name says whose application it is, an abbreviation of two fits 8.3, the names
// of each run sort as they are taken, and no name is given twice (checked over the runs
// up to four characters; the run of five is built as they are).
TEST_F(ApplicationFileTest, ACallersNamesKeepTheAbbreviationFit83AndNeverRepeat) {
  NameSpace names = ApplicationFileNames("AB");
  std::set<std::string> earlier;
  std::string previous;
  for (std::size_t index = 0; index < 1679615; ++index) {
    std::string name = names.name(index);
    ASSERT_EQ(name.size(), index == 0 ? 10u : 12u) << name;
    ASSERT_EQ(name.substr(0, 3), "AB-") << name;
    ASSERT_EQ(name.substr(8), index == 0 ? "PP" : ".APP") << name;
    bool newRun = index <= 1 || index == 1295 || index == 46655;
    if (!newRun) {
      ASSERT_LT(previous, name) << "not in order";
    }
    if (index < 46655) {
      ASSERT_TRUE(earlier.insert(name).second) << name;
    } else {
      ASSERT_EQ(earlier.count(name), 0u) << name;
    }
    previous = name;
  }
}

// Locally the applicant's own file is replaced, with the umask's mode; a caller's file
// keeps the one before it and is its owner's alone, whatever the umask, unless the
// sysop gave permissions.
TEST_F(ApplicationFileTest, ACallersFileKeepsTheOneBeforeAndIsTheOwnersAlone) {
  ApplicationRecord first = EmptyApplication();
  first.Abbreviation = "AB";
  first.Handle = "first";
  ApplicationRecord second = first;
  second.Handle = "second";
  const fs::path here = fs::canonical(directory_);
  struct stat info {};

  mode_t before = umask(0);
  EXPECT_EQ(WriteApplicationFile(first, MenuChoice::Courier, CallerFolder(".")),
            (here / "AB-VRX.APP").string());
  EXPECT_EQ(WriteApplicationFile(second, MenuChoice::Courier, CallerFolder(".")),
            (here / "AB-VRX02.APP").string());
  EXPECT_EQ(Read("AB-VRX.APP").substr(46, 24), "Handle         : first\r\n");
  EXPECT_EQ(Read("AB-VRX02.APP").substr(46, 25), "Handle         : second\r\n");
  for (const char* name : {"AB-VRX.APP", "AB-VRX02.APP"}) {
    ASSERT_EQ(stat(name, &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  }
  WriteApplicationFile(first, MenuChoice::Courier, CallerFolder(".", 0640));
  ASSERT_EQ(stat("AB-VRX03.APP", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  WriteApplicationFile(second, MenuChoice::Courier, LocalFolder("."));
  umask(before);
  EXPECT_EQ(Read("AB-VRX.APP").substr(46, 25), "Handle         : second\r\n");
  ASSERT_EQ(stat("AB-VRX.APP", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"AB-VRX.APP", "AB-VRX02.APP", "AB-VRX03.APP"}));
}

// The checks of a save into a directory the user cannot write; "" when all hold.
std::string SaveIntoReadOnlyDirectory() {
  try {
    ApplicationRecord record = EmptyApplication();
    record.Abbreviation = "AB";
    WriteApplicationFile(record, MenuChoice::Courier);
    return "the save succeeded";
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::permission_denied) return error.what();
    if (std::string(error.what()) != "AB-VRX.APP: Permission denied") return error.what();
  }
  if (fs::exists("AB-VRX.APP") || !fs::is_empty(".")) return "a file was left behind";
  return "";
}

TEST_F(ApplicationFileTest, ADirectoryTheUserCannotWriteFailsWithTheReason) {
  if (geteuid() != 0) {
    fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(SaveIntoReadOnlyDirectory(), "");
    return;
  }
  // Root writes everywhere: check as an unprivileged user in a child process, in a
  // directory it may enter but not write.
  fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    std::string problem = "could not become an unprivileged user";
    if (setgid(65534) == 0 && setuid(65534) == 0) problem = SaveIntoReadOnlyDirectory();
    ssize_t written = write(pipeEnds[1], problem.data(), problem.size());
    _exit(written == static_cast<ssize_t>(problem.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  std::string problem;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) problem.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(problem, "");
}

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

struct Fault {
  const char* step;
  int error;
  std::vector<Route> routes;  // where the step is taken
  std::function<void(FaultyOperations&)> inject;
};

const std::vector<Route> Both = {Route::Unnamed, Route::Named};

const Fault Faults[] = {
    {"create unnamed",
     EACCES,
     {Route::Unnamed},
     [](FaultyOperations& f) {
       f.operations.createUnnamed = [](const HeldFolder&, unsigned) { return Fail(EACCES); };
     }},
    {"create",
     EACCES,
     {Route::Named},
     [](FaultyOperations& f) {
       f.operations.createExclusive = [](const HeldFolder&, const std::string&, unsigned) {
         return Fail(EACCES);
       };
     }},
    {"create, name space exhausted",
     EEXIST,
     {Route::Named},
     [](FaultyOperations& f) {
       f.operations.createExclusive = [](const HeldFolder&, const std::string&, unsigned) {
         return Fail(EEXIST);
       };
     }},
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
     }},
    {"write, nothing taken", EIO, Both,
     [](FaultyOperations& f) {
       f.operations.write = [](int, const char*, std::size_t) -> long { return 0; };
     }},
    {"flush", EIO, Both,
     [](FaultyOperations& f) { f.operations.flush = [](int) { return Fail(EIO); }; }},
    {"close",
     EIO,
     {Route::Named},
     [](FaultyOperations& f) {
       auto real = f.operations.close;
       f.operations.close = [real](int fd) {
         real(fd);
         return Fail(EIO);
       };
     }},
    {"link",
     EPERM,
     {Route::Unnamed},
     [](FaultyOperations& f) {
       f.operations.link = [](int, const HeldFolder&, const std::string&) { return Fail(EPERM); };
     }},
    {"link, name space exhausted",
     EEXIST,
     {Route::Unnamed},
     [](FaultyOperations& f) {
       f.operations.link = [](int, const HeldFolder&, const std::string&) { return Fail(EEXIST); };
     }},
    {"rename", EXDEV, Both,
     [](FaultyOperations& f) {
       f.operations.rename = [](const HeldFolder&, const std::string&, const std::string&) {
         return Fail(EXDEV);
       };
     }},
};

class SafeSaveTest : public ApplicationFileTest, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    if (GetParam() == Route::Unnamed && !HasUnnamedFiles(directory_)) {
      GTEST_SKIP() << "the scratch file system has no unnamed files (O_TMPFILE)";
    }
  }
};

TEST_P(SafeSaveTest, AFailureAtAnyStepLeavesTheOlderFileAndNoTemporaryFile) {
  for (const Fault& fault : Faults) {
    if (std::find(fault.routes.begin(), fault.routes.end(), GetParam()) == fault.routes.end()) {
      continue;
    }
    SCOPED_TRACE(fault.step);
    Write("AB-VRX.APP", "the older application\r\n");
    FaultyOperations faulty(GetParam());
    fault.inject(faulty);
    try {
      SaveFileSafely(HeldFolder("."), "AB-VRX.APP", std::string(1000, 'n'), faulty.operations);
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
  if (VRXAPP_PORTABLE) GTEST_SKIP() << "a portable POSIX build cannot see Linux's append-only flag";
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

// A failure at any step of a caller's save leaves no new file and no temporary one.
TEST_P(SafeSaveTest, ACallersFailedSaveLeavesTheFolderAsItWas) {
  const Fault faults[] = {
      {"create unnamed",
       EACCES,
       {Route::Unnamed},
       [](FaultyOperations& f) {
         f.operations.createUnnamed = [](const HeldFolder&, unsigned) { return Fail(EACCES); };
       }},
      {"create",
       EACCES,
       {Route::Named},
       [](FaultyOperations& f) {
         f.operations.createExclusive = [](const HeldFolder&, const std::string&, unsigned) {
           return Fail(EACCES);
         };
       }},
      {"set permissions", EPERM, Both,
       [](FaultyOperations& f) {
         f.operations.setPermissions = [](int, unsigned) { return Fail(EPERM); };
       }},
      {"write", ENOSPC, Both,
       [](FaultyOperations& f) {
         f.operations.write = [](int, const char*, std::size_t) -> long { return Fail(ENOSPC); };
       }},
      {"flush", EIO, Both,
       [](FaultyOperations& f) { f.operations.flush = [](int) { return Fail(EIO); }; }},
      {"link",
       EPERM,
       {Route::Unnamed},
       [](FaultyOperations& f) {
         f.operations.link = [](int, const HeldFolder&, const std::string&) { return Fail(EPERM); };
       }},
      {"second name",
       EPERM,
       {Route::Named},
       [](FaultyOperations& f) {
         f.operations.linkName = [](const HeldFolder&, const std::string&, const std::string&) {
           return Fail(EPERM);
         };
       }},
  };
  for (const Fault& fault : faults) {
    if (std::find(fault.routes.begin(), fault.routes.end(), GetParam()) == fault.routes.end()) {
      continue;
    }
    SCOPED_TRACE(fault.step);
    Write("AB-VRX.APP", "the older application\r\n");
    FaultyOperations faulty(GetParam());
    fault.inject(faulty);
    try {
      SaveFileUnderFreeName(HeldFolder("."), ApplicationFileNames("AB"), "new", faulty.operations,
                            0600);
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
    prctl(PR_SET_DUMPABLE, 0);  // a crash here is on purpose: no core file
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
TEST_F(ApplicationFileTest, DeathDuringTheSaveLeavesOneCompleteFileAndNoCopy) {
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

TEST_F(ApplicationFileTest, ASignalDuringTheSaveIsHandledOnlyOnceTheSaveIsOver) {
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
