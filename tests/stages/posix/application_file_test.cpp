// The application file: both layouts byte for byte, its names, a planted link
// replaced, not followed, a caller's file that never replaces one, with its exact
// permissions, and a folder the user cannot write. The safe save's faults, deaths and
// races are safe_save_test.cpp's. Each test works in a fresh directory.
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
#include "support/scratch_folder_test.h"
#include "support/whole_file.h"
#include "terminal/signals.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

class ApplicationFileTest : public testing::ScratchFolderTest {
 protected:
  ApplicationFileTest() : ScratchFolderTest("vrxapp-file-test") {}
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

}  // namespace
}  // namespace vrx
