// Drop files: the format each name chooses, what each DOOR32.SYS, DOOR.SYS, DORINFOx.DEF
// and CHAIN.TXT tells the program (files as real boards write them among them), the files
// it refuses with the format and the line named, and the files it will not open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/drop_file.h"
#include "platform/system_family.h"
#include "support/board_drop_files.h"
#include "support/scratch_directory.h"

namespace vrx {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// A file of the given lines, each ended with end.
std::string File(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A DOOR32.SYS with the lines the program reads set, the others as a board writes them.
std::string Door32(const char* comm, const char* handle, const char* baud, const char* left,
                   const char* emulation, const char* end = "\r\n") {
  return File(
      {comm, handle, baud, "Some Board", "7", "Ann Caller", "ann", "30", left, emulation, "1"},
      end);
}

// Line `number` of text (lines ended with LF or CR LF) in place of what it was.
std::string With(const std::string& text, int number, const std::string& value) {
  std::size_t begin = 0;
  for (int line = 1; line < number; ++line) begin = text.find('\n', begin) + 1;
  std::size_t end = text.find_first_of("\r\n", begin);
  return text.substr(0, begin) + value + text.substr(end);
}

// The first `count` lines of text.
std::string Cut(const std::string& text, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// Files as the boards' own writers make them, reconstructed line by line.

// Synchronet, a native program in its standard-I/O mode: comm type 0 and -1, LF ends.
const std::string SynchronetStdioDoor32 =
    File({"0", "-1", "38400", "Synchronet BBS for Linux  Version 3.20a", "12", "Ann Caller", "ANN",
          "50", "45", "1", "3"},
         "\n");

// Synchronet, a program given the caller's socket.
const std::string SynchronetSocketDoor32 =
    File({"2", "9", "38400", "Synchronet BBS for Linux  Version 3.20a", "12", "Ann Caller", "ANN",
          "50", "45", "1", "3"},
         "\n");

// WWIV on Windows, a caller on telnet: its time left in seconds, sixty times its minutes.
const std::string WwivDoor32 = File(
    {"2", "468", "38400", "WWIV 5.9.0.3693", "1", "Ann Caller", "ANN", "50", "2700", "1", "1"});

// ENiGMA½: always comm type 2 with -1, the caller on a pty it bridges itself.
const std::string EnigmaDoor32 = File(
    {"2", "-1", "115200", "Enigma Test Board", "1", "Ann Caller", "ann", "30", "546", "1", "1"});

// ENiGMA½'s DOOR.SYS, all 52 lines.
const std::string EnigmaDoorSys = File({
    "COM1:",
    "57600",
    "8",
    "1",
    "57600",
    "Y",
    "Y",
    "Y",
    "Y",
    "Ann Caller",  // 1-10
    "Anywhere",
    "123-456-7890",
    "123-456-7890",
    "NOPE",
    "30",
    "12",
    "12/21/26",
    "15360",  // 11-18
    "256",
    "GR",
    "25",
    "N",
    "1,2,3,4,5,6,7",
    "1",
    "01/01/99",
    "1",
    "Z",
    "0",
    "0",
    "0",  // 19-30
    "999999",
    "01/01/90",
    "X:\\MAIN\\",
    "X:\\GEN\\",
    "sysop",
    "ann",
    "00:05",
    "Y",
    "Y",  // 31-39
    "Y",
    "7",
    "256",
    "07/07/90",
    "09:15",
    "09:15",
    "9999",
    "0",
    "0",
    "0",
    "None",
    "0",
    "0",  // 40-52
});

// Synchronet's DOOR.SYS of the GAP type: 31 lines, then 21 blank ones; native, LF ends.
const std::string SynchronetDoorSys =
    File({"COM1:",    "38400", "8",           "2",        "38400",    "Y",      "Y",  "Y",
          "Y",        "ANN",   "Anytown, CA", "555-0100", "555-0100", "SECRET", "50", "12",
          "12/01/26", "2700",  "45",          "GR",       "24",       "N",      "",   "0",
          "12/31/99", "12",    "Z",           "0",        "0",        "0",      "100"},
         "\n") +
    std::string(21, '\n');

// WWIV's DOOR.SYS for the sysop at the console: its port has no colon.
const std::string WwivLocalDoorSys = With(With(EnigmaDoorSys, 1, "COM0"), 20, "NG");

// ENiGMA½'s DORINFO1.DEF: the caller's first word twice, graphics 2 (RBBS's ANSI).
const std::string EnigmaDorInfo = File({"Enigma Test Board", "sysop", "sysop", "COM1", "57600", "0",
                                        "ann", "ann", "Anywhere", "2", "30", "546", "-1"});

// Synchronet's DORINFO1.DEF: upper case, twelve lines (no thirteenth).
const std::string SynchronetDorInfo =
    File({"VERTRAUEN", "DIGITAL", "MAN", "COM1", "38400 BAUD,N,8,1", "0", "ANN", "CALLER",
          "ANYTOWN, CA", "1", "50", "45"});

// WWIV's DORINFO1.DEF on a board of aliases, at the console: one name, no rate.
const std::string WwivLocalDorInfo = File(
    {"WWIV Test", "The Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "ann", "", "", "1", "50", "60"});

// WWIV's CHAIN.TXT for a caller on COM1: gold and seconds with fractions, padded.
const std::string WwivChain = File({
    "1",
    "ANN",
    "Ann Caller",
    "",
    "30",
    "F",
    "      0.00",
    "12/01/26",
    "80",
    "25",  // 1-10
    "50",
    "0",
    "0",
    "1",
    "1",
    "    2700.00",
    "C:\\WWIV\\GFILES\\",
    "C:\\WWIV\\DATA\\",  // 11-18
    "sysop.log",
    "38400",
    "1",
    "WWIV Test",
    "The Sysop",
    "36000",
    "60",
    "0",
    "0",
    "0",  // 19-28
    "0",
    "8N1",
    "38400",
    "1",
    "N",
    "N",
    "N",
    "0",
    "0",  // 29-37
});

// WWIV's CHAIN.TXT at the console: KB in place of the rate.
const std::string WwivLocalChain = With(With(WwivChain, 15, "0"), 20, "KB");

// Synchronet's CHAIN.TXT: whole seconds, its first lines in upper case; LF ends.
const std::string SynchronetChain = File({"12",
                                          "ANN",
                                          "ANN CALLER",
                                          "",
                                          "30",
                                          "F",
                                          "100",
                                          "12/01/26",
                                          "80",
                                          "24",
                                          "50",
                                          "0",
                                          "0",
                                          "1",
                                          "1",
                                          "2700",
                                          "/sbbs/node1/",
                                          "/sbbs/data/",
                                          "node.log",
                                          "38400",
                                          "1",
                                          "Vertrauen",
                                          "Digital Man",
                                          "36000",
                                          "60",
                                          "0",
                                          "0",
                                          "0",
                                          "0",
                                          "8N1"},
                                         "\n");

struct Good {
  const char* name;  // the file's name
  std::string text;
  DropFile want;
};

// clang-format off
const Good Goods[] = {
  // What DOOR32.SYS's lines may hold.
  {"door32.sys", Door32("2", "5", "38400", "45", "1"),
   {.format = DropFileFormat::Door32Sys, .commType = CommType::Telnet, .handle = 5, .baud = 38400,
    .timeLeft = minutes(45), .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("1", "3", "2400", "10", "1", "\n"),  // LF line ends
   {.commType = CommType::Serial, .handle = 3, .baud = 2400, .timeLeft = minutes(10),
    .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("0", "not read", "0", "60", "1"),  // comm type 0: line 2 unread
   {.baud = 0, .timeLeft = minutes(60), .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("1", "-7", "0", "60", "1"),  // any negative handle: standard I/O
   {.commType = CommType::Serial, .timeLeft = minutes(60), .alias = "ann",
    .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32(" 2 ", "\t7", "0", " 0", "4"),  // blanks around values; Max Graphics;
   {.commType = CommType::Telnet, .handle = 7, .alias = "ann",  // 0: no limit the board gives
    .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("2", "5", "0", "45", "0"),  // ASCII emulation
   {.commType = CommType::Telnet, .handle = 5, .timeLeft = minutes(45), .ansi = false,
    .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Cut(Door32("2", "5", "0", "45", "1"), 10),  // ten lines: no node
   {.commType = CommType::Telnet, .handle = 5, .timeLeft = minutes(45), .alias = "ann",
    .realName = "Ann Caller"}},
  {"door32.sys", "2\n5\n0\nB\n7\nAnn Caller\nann\n30\n45\n1\n1",  // no line end at the end
   {.commType = CommType::Telnet, .handle = 5, .timeLeft = minutes(45), .alias = "ann",
    .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("2", "5", "0", "45", "1", "\r"),  // CR alone ends each line
   {.commType = CommType::Telnet, .handle = 5, .timeLeft = minutes(45), .alias = "ann",
    .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("2", "5", "0", "-1", "ascii"),  // past its time; the emulation's word
   {.commType = CommType::Telnet, .handle = 5, .timeLeft = minutes(0), .ansi = false,
    .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"door32.sys", Door32("2", "5", "0", "45", "RIP"),
   {.commType = CommType::Telnet, .handle = 5, .timeLeft = minutes(45), .alias = "ann",
    .realName = "Ann Caller", .node = 1}},

  // As the boards write them.
  {"DOOR32.SYS", SynchronetStdioDoor32,
   {.baud = 38400, .timeLeft = minutes(45), .alias = "ANN", .realName = "Ann Caller", .node = 3}},
  {"door32.sys", SynchronetSocketDoor32,  // its passthru socket: plain bytes
   {.commType = CommType::Serial, .handle = 9, .baud = 38400, .timeLeft = minutes(45),
    .alias = "ANN", .realName = "Ann Caller", .node = 3}},
  {"door32.sys", WwivDoor32,
   {.commType = CommType::Telnet, .handle = 468, .baud = 38400, .timeLeft = minutes(45),
    .alias = "ANN", .realName = "Ann Caller", .node = 1}},
  {"door32.sys", EnigmaDoor32,
   {.commType = CommType::Serial, .baud = 115200, .timeLeft = minutes(546), .alias = "ann",
    .realName = "Ann Caller", .node = 1}},
  {"DOOR.SYS", EnigmaDoorSys,
   {.format = DropFileFormat::DoorSys, .commType = CommType::Serial, .comPort = 1, .baud = 57600,
    .timeLeft = minutes(256), .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"door.sys", SynchronetDoorSys,  // no alias line: the name counts as the alias
   {.format = DropFileFormat::DoorSys, .commType = CommType::Serial, .comPort = 1, .baud = 38400,
    .timeLeft = minutes(45), .alias = "ANN", .realName = "ANN", .node = 2}},
  {"door.sys", WwivLocalDoorSys,
   {.format = DropFileFormat::DoorSys, .baud = 57600, .timeLeft = minutes(256), .ansi = false,
    .alias = "ann", .realName = "Ann Caller", .node = 1}},
  {"DORINFO1.DEF", EnigmaDorInfo,  // the one name on lines 7 and 8 is the name once
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 57600,
    .timeLeft = minutes(546), .alias = "ann", .realName = "ann"}},
  {"DORINFO3.DEF", SynchronetDorInfo,  // the node from the name
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 38400,
    .timeLeft = minutes(45), .alias = "ANN CALLER", .realName = "ANN CALLER", .node = 3}},
  {"dorinfo1.def", WwivLocalDorInfo,  // 1: most boards' name on every node, so no node
   {.format = DropFileFormat::DorInfo, .baud = 0, .timeLeft = minutes(60), .alias = "ann",
    .realName = "ann"}},
  {"DORINFOA.DEF", SynchronetDorInfo,  // a letter: node 10 on some boards, 36 on others
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 38400,
    .timeLeft = minutes(45), .alias = "ANN CALLER", .realName = "ANN CALLER"}},
  {"CHAIN.TXT", WwivChain,
   {.format = DropFileFormat::ChainTxt, .commType = CommType::Serial, .comPort = 1, .baud = 38400,
    .timeLeft = seconds(2700), .alias = "ANN", .realName = "Ann Caller"}},
  {"chain.txt", WwivLocalChain,
   {.format = DropFileFormat::ChainTxt, .baud = 0, .timeLeft = seconds(2700), .alias = "ANN",
    .realName = "Ann Caller"}},
  {"chain.txt", With(SynchronetChain, 14, "0"),
   {.format = DropFileFormat::ChainTxt, .commType = CommType::Serial, .comPort = 1, .baud = 38400,
    .timeLeft = seconds(2700), .ansi = false, .alias = "ANN", .realName = "ANN CALLER"}},
};
// clang-format on

void ExpectRead(const DropFile& drop, const DropFile& want) {
  EXPECT_EQ(drop.format, want.format);
  EXPECT_EQ(drop.commType, want.commType);
  EXPECT_EQ(drop.handle, want.handle);
  EXPECT_EQ(drop.comPort, want.comPort);
  EXPECT_EQ(drop.baud, want.baud);
  EXPECT_EQ(drop.timeLeft, want.timeLeft);
  EXPECT_EQ(drop.ansi, want.ansi);
  EXPECT_EQ(drop.alias, want.alias);
  EXPECT_EQ(drop.realName, want.realName);
  EXPECT_EQ(drop.node, want.node);
}

TEST(DropFile, EachFileTellsTheCallerAndTheConnection) {
  for (const Good& good : Goods) {
    SCOPED_TRACE(std::string(good.name) + ":\n" + good.text);
    ExpectRead(ReadDropFile(good.name, good.text), good.want);
  }
}

// clang-format off
// Each board's own file, under the name that board gives it.
const Good BoardFiles[] = {
  {"DOOR32.SYS",   testing::SynchronetSocketDoor32,  // its passthru socket: plain bytes
   {.commType = CommType::Serial, .handle = 12, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"DOOR32.SYS",   testing::SynchronetStdioDoor32,
   {.baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"DOOR32.SYS",   testing::SynchronetWindowsDoor32,
   {.commType = CommType::Serial, .handle = 784, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"DORINFO3.DEF", testing::SynchronetDorInfo3,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(45), .alias = "TARN", .realName = "TARN", .node = 3}},
  {"DOOR.SYS",     testing::SynchronetDoorSys,
   {.format = DropFileFormat::DoorSys, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn", .node = 3}},
  {"CHAIN.TXT",    testing::SynchronetChainTxt,
   {.format = DropFileFormat::ChainTxt, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = seconds(2700), .alias = "TARN", .realName = "TARN REDFIELD"}},
  {"door32.sys",   testing::EnigmaDoor32,
   {.commType = CommType::Serial, .baud = 115200, .timeLeft = minutes(546), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"DORINFO3.DEF", testing::EnigmaDorInfo3,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 57600, .timeLeft = minutes(546), .alias = "Tarn", .realName = "Tarn", .node = 3}},
  {"DOOR.SYS",     testing::EnigmaDoorSys,
   {.format = DropFileFormat::DoorSys, .commType = CommType::Serial, .comPort = 1, .baud = 57600, .timeLeft = minutes(256), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"door32.sys",   testing::MaximusDoor32,
   {.commType = CommType::Telnet, .handle = 5, .baud = 57600, .timeLeft = minutes(45), .alias = "Jane Doe", .realName = "Jane Doe", .node = 1}},
  {"Dorinfo1.Def", testing::MaximusDorinfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 5, .baud = 57600, .timeLeft = minutes(45), .alias = "JANE DOE", .realName = "JANE DOE"}},
  {"door32.sys",   testing::MagickaDoor32,
   {.commType = CommType::Telnet, .handle = 7, .baud = 38400, .timeLeft = minutes(45), .alias = "tarn", .realName = "Tarn Redfield", .node = 3}},
  {"dorinfo1.def", testing::MagickaDorInfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn Redfield", .realName = "Tarn Redfield"}},
  {"door.sys",     testing::MagickaDoorSys,
   {.format = DropFileFormat::DoorSys, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(45), .alias = "tarn", .realName = "Tarn Redfield", .node = 3}},
  {"door32.sys",   testing::MysticDoor32,  // handle 0: the pty (the door's run tells)
   {.commType = CommType::Telnet, .handle = 0, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"door32.sys",   testing::MysticWindowsDoor32,
   {.commType = CommType::Telnet, .handle = 1234, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"DORINFO1.DEF", testing::MysticDorInfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn"}},
  {"DOOR.SYS",     testing::MysticDoorSys,
   {.format = DropFileFormat::DoorSys, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(45), .alias = "Tarn", .realName = "Tarn Redfield", .node = 3}},
  {"CHAIN.TXT",    testing::MysticChainTxt,
   {.format = DropFileFormat::ChainTxt, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = seconds(2700), .alias = "Tarn", .realName = "Tarn Redfield"}},
  {"door32.sys",   testing::WwivLinuxDoor32,  // seconds
   {.baud = 38400, .timeLeft = seconds(2640), .alias = "JANE", .realName = "Jane Doe", .node = 1}},
  {"door32.sys",   testing::WwivWindowsDoor32,
   {.commType = CommType::Telnet, .handle = 452, .baud = 38400, .timeLeft = seconds(2640), .alias = "JANE", .realName = "Jane Doe", .node = 1}},
  {"door32.sys",   testing::Wwiv2014Door32,  // minutes
   {.baud = 38400, .timeLeft = minutes(45), .alias = "JANE", .realName = "Jane Doe", .node = 1}},
  {"dorinfo1.def", testing::WwivDorInfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 38400, .timeLeft = minutes(44), .alias = "JANE", .realName = "JANE"}},
  {"door32.sys",   testing::EnvyDoor32,
   {.baud = 38400, .timeLeft = minutes(45), .alias = "jane", .realName = "Jane Doe", .node = 1}},
  {"dorinfo1.def", testing::EnvyDorInfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 115200, .timeLeft = minutes(45), .alias = "Jane Doe", .realName = "Jane Doe"}},
  {"DOOR32.SYS",   testing::Vision3Door32,
   {.baud = 38400, .timeLeft = minutes(45), .alias = "Jane", .realName = "Jane Doe", .node = 1}},
  {"DORINFO1.DEF", testing::Vision3DorInfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 115200, .timeLeft = minutes(45), .alias = "Jane Doe", .realName = "Jane Doe"}},
  {"DOOR32.SYS",   testing::Vision3UnlimitedDoor32,  // 0 minutes: no limit
   {.baud = 38400, .alias = "Sysop", .realName = "The Sysop", .node = 1}},
  {"door32.sys",   testing::EleBbsWindowsDoor32,
   {.commType = CommType::Telnet, .handle = 356, .baud = 65529, .timeLeft = minutes(45), .alias = "Jane", .realName = "Jane Doe", .node = 1}},
  {"door32.sys",   testing::EleBbsLinuxDoor32,
   {.commType = CommType::Serial, .baud = 38400, .timeLeft = minutes(45), .alias = "Jane", .realName = "Jane Doe", .node = 1}},
  {"dorinfo1.def", testing::EleBbsWindowsDorInfo1,
   {.format = DropFileFormat::DorInfo, .commType = CommType::Serial, .comPort = 1, .baud = 65529, .timeLeft = minutes(45), .alias = "JANE DOE", .realName = "JANE DOE"}},
};
// clang-format on

TEST(DropFile, EachBoardsOwnFileTellsTheCallerAndTheConnection) {
  for (const Good& good : BoardFiles) {
    SCOPED_TRACE(std::string(good.name) + ":\n" + good.text);
    DropFile want = good.want;
    if (want.format == DropFileFormat::Door32Sys && want.commType == CommType::Local) {
      want.handle.reset();  // line 2 is the board's, not the door's
    }
    ExpectRead(ReadDropFile(good.name, good.text), want);
  }
}

// A name that is none of the formats' leaves the choice to the text, which gets it right
// for every file the boards write.
TEST(DropFile, AnUnknownNameIsReadByItsText) {
  for (const Good& good : Goods) {
    SCOPED_TRACE(std::string(good.name) + ":\n" + good.text);
    DropFile want = good.want;
    if (want.format == DropFileFormat::DorInfo) want.node.reset();  // the name gave it
    ExpectRead(ReadDropFile("/bbs/node1/drop.dat", good.text), want);
  }
}

// WWIV's DOOR32.SYS gives seconds where the others give minutes, since 2014; it names
// its version "WWIV 5.9.0" since 2015, "WWIV v5.00" before, in both units.
TEST(DropFile, WwivsTimeLeftIsReadInTheUnitItsVersionWrote) {
  struct Version {
    const char* board;
    const char* left;
    seconds want;
  };
  // clang-format off
  const Version versions[] = {
    {"WWIV 5.9.0",      "2640", seconds(2640)},  // today's: seconds
    {"WWIV 5.0.0.2001", "120",  seconds(120)},   // 2015's: seconds, however few
    {"WWIV v5.00",      "45",   minutes(45)},    // before September 2014: minutes
    {"WWIV v5.00",      "2700", seconds(2700)},  // the year after: seconds, 45 minutes
    {"WWIV v5.00",      "120",  minutes(120)},   // either: the longer reading
    {"Some Board",      "2700", minutes(2700)},  // every other board: minutes
  };
  // clang-format on
  for (const Version& version : versions) {
    SCOPED_TRACE(std::string(version.board) + " " + version.left);
    std::string text = With(Door32("2", "5", "0", version.left, "1"), 4, version.board);
    EXPECT_EQ(ReadDropFile("door32.sys", text).timeLeft, version.want);
  }
}

TEST(DropFile, TheNameChoosesTheFormatInAnyCase) {
  struct Named {
    const char* name;
    std::optional<DropFileFormat> format;
  };
  // clang-format off
  const Named names[] = {
    {"door32.sys",               DropFileFormat::Door32Sys},
    {"Door32.Sys",               DropFileFormat::Door32Sys},
    {"/bbs/node1/DOOR.SYS",      DropFileFormat::DoorSys},
    {"DORINFO1.DEF",             DropFileFormat::DorInfo},
    {"dorinfo3.def",             DropFileFormat::DorInfo},
    {"DORINFO0.DEF",             DropFileFormat::DorInfo},   // node 10 on some boards
    {"DORINFOA.DEF",             DropFileFormat::DorInfo},   // node 10 on others
    {"dorinfof.def",             DropFileFormat::DorInfo},
    {"chain.txt",                DropFileFormat::ChainTxt},
    {"DORINFO.DEF",              std::nullopt},
    {"DORINFO12.DEF",            std::nullopt},
    {"DORINFO_.DEF",             std::nullopt},
    {"door32.sys.old",           std::nullopt},
    {"/bbs/door32.sys/drop",     std::nullopt},
    {"door32.txt",               std::nullopt},
    {"",                         std::nullopt},
  };
  // clang-format on
  for (const Named& named : names) {
    SCOPED_TRACE(named.name);
    EXPECT_EQ(DropFileFormatOfName(named.name), named.format);
  }
}

struct Bad {
  const char* name;
  std::string text;
  const char* message;
};

// clang-format off
const Bad Bads[] = {
  {"door32.sys",   "",                                            "DOOR32.SYS line 1 is missing"},
  {"door32.sys",   Door32("3", "5", "0", "45", "1"),              "DOOR32.SYS line 1 is out of range"},
  {"door32.sys",   Door32("2", "5x", "0", "45", "1"),             "DOOR32.SYS line 2 is not a number"},
  {"door32.sys",   Door32("1", "", "0", "45", "1"),               "DOOR32.SYS line 2 is not a number"},
  {"door32.sys",   Door32("2", "2147483648", "0", "45", "1"),     "DOOR32.SYS line 2 is out of range"},
  {"door32.sys",   Door32("2", "5", "99999999999999999999", "45", "1"), "DOOR32.SYS line 3 is not a number"},
  {"door32.sys",   Door32("2", "5", "0", "forty", "1"),           "DOOR32.SYS line 9 is not a number"},
  {"door32.sys",   Door32("2", "5", "0", "45", "VT100"),          "DOOR32.SYS line 10 is not an emulation"},
  {"door32.sys",   "2\r\n5\r\n0\r\nB\r\n1\r\nAnn\r\nann\r\n30\r\n", "DOOR32.SYS line 9 is missing"},
  {"door32.sys",   Cut(EnigmaDoor32, 9),                          "DOOR32.SYS line 10 is missing"},
  {"door32.sys",   With(EnigmaDoor32, 11, "one"),                 "DOOR32.SYS line 11 is not a number"},
  {"door32.sys",   EnigmaDorInfo,                                 "DOOR32.SYS line 1 is not a number"},
  {"DOOR.SYS",     With(EnigmaDoorSys, 1, "COMX:"),               "DOOR.SYS line 1 is not a port"},
  {"DOOR.SYS",     With(EnigmaDoorSys, 1, "COM-1:"),              "DOOR.SYS line 1 is not a port"},
  {"DOOR.SYS",     With(EnigmaDoorSys, 2, "fast"),                "DOOR.SYS line 2 is not a number"},
  {"DOOR.SYS",     With(EnigmaDoorSys, 4, ""),                    "DOOR.SYS line 4 is not a number"},
  {"DOOR.SYS",     With(EnigmaDoorSys, 19, "lots"),               "DOOR.SYS line 19 is not a number"},
  {"DOOR.SYS",     With(EnigmaDoorSys, 20, "RIP"),                "DOOR.SYS line 20 is not GR, NG or 7E"},
  {"DOOR.SYS",     Cut(EnigmaDoorSys, 19),                        "DOOR.SYS line 20 is missing"},
  {"dorinfo3.def", With(EnigmaDorInfo, 4, "LPT1"),                "DORINFO3.DEF line 4 is not a port"},
  {"dorinfo3.def", With(EnigmaDorInfo, 4, "COM999"),              "DORINFO3.DEF line 4 is out of range"},
  {"dorinfo3.def", With(EnigmaDorInfo, 5, "BAUD 2400"),           "DORINFO3.DEF line 5 is not a rate"},
  {"dorinfo3.def", With(EnigmaDorInfo, 10, "ANSI"),               "DORINFO3.DEF line 10 is not a number"},
  {"dorinfo3.def", With(EnigmaDorInfo, 12, "200000000"),          "DORINFO3.DEF line 12 is out of range"},
  {"dorinfo3.def", Cut(EnigmaDorInfo, 11),                        "DORINFO3.DEF line 12 is missing"},
  {"chain.txt",    With(WwivChain, 14, "2"),                      "CHAIN.TXT line 14 is out of range"},
  {"chain.txt",    With(WwivChain, 15, "yes"),                    "CHAIN.TXT line 15 is not a number"},
  {"chain.txt",    With(WwivChain, 16, "2700.5x"),                "CHAIN.TXT line 16 is not a number"},
  {"chain.txt",    With(WwivChain, 16, ".50"),                    "CHAIN.TXT line 16 is not a number"},
  {"chain.txt",    With(WwivChain, 16, "-60"),                    "CHAIN.TXT line 16 is out of range"},
  {"chain.txt",    With(WwivChain, 20, "LOCAL"),                  "CHAIN.TXT line 20 is not a number"},
  {"chain.txt",    Cut(WwivChain, 20),                            "CHAIN.TXT line 21 is missing"},
  {"chain.txt",    std::string(DropFileLimit + 1, '2'),           "CHAIN.TXT is too large"},
  {"drop.dat",     std::string(DropFileLimit + 1, '2'),           "drop file is too large"},
  // Read by its text: errors name the format it was read as.
  {"drop.dat",     With(EnigmaDorInfo, 12, "x"),                  "DORINFO1.DEF line 12 is not a number"},
  {"drop.dat",     With(SynchronetChain, 16, "x"),                "CHAIN.TXT line 16 is not a number"},
  {"drop.dat",     "Some text\nthat is no drop file\n",           "DOOR32.SYS line 1 is not a number"},
};
// clang-format on

TEST(DropFile, AFileItCannotUseIsRefusedWithTheFormatAndTheLine) {
  for (const Bad& bad : Bads) {
    SCOPED_TRACE(bad.message);
    try {
      ReadDropFile(bad.name, bad.text);
      ADD_FAILURE() << "accepted";
    } catch (const DropFileError& error) {
      EXPECT_STREQ(error.what(), bad.message);
    }
  }
}

// The error LoadDropFile throws for path, or "" when it reads the file.
std::string LoadError(const std::string& path) {
  try {
    LoadDropFile(path);
    return "";
  } catch (const DropFileError& error) {
    return error.what();
  }
}

TEST(LoadDropFile, ReadsTheFileInTheFormatOfItsName) {
  testing::ScratchDirectory scratch;
  std::string path = (scratch.Path() / "dorinfo1.def").string();
  std::ofstream(path, std::ios::binary) << EnigmaDorInfo;
  DropFile drop = LoadDropFile(path);
  EXPECT_EQ(drop.format, DropFileFormat::DorInfo);
  EXPECT_EQ(drop.timeLeft, minutes(546));
  std::ofstream(path, std::ios::binary) << With(EnigmaDorInfo, 10, "x");
  EXPECT_EQ(LoadError(path), path + ": DORINFO1.DEF line 10 is not a number");
}

// A board that names its files in a case of its own (Maximus: Dorinfo1.Def, door32.sys)
// on a file system that tells cases apart: the one file of the name in another case is
// read; two such are refused, both named.
TEST(LoadDropFile, FindsTheNameInAnotherCaseWhereOnlyThatIsThere) {
  testing::ScratchDirectory scratch;
  std::ofstream(scratch.Path() / "Dorinfo1.Def", std::ios::binary) << EnigmaDorInfo;
  if (std::filesystem::exists(scratch.Path() / "DORINFO1.DEF")) {
    GTEST_SKIP() << "this file system folds case: every name is found as it is";
  }
  DropFile drop = LoadDropFile((scratch.Path() / "DORINFO1.DEF").string());
  EXPECT_EQ(drop.format, DropFileFormat::DorInfo);
  EXPECT_EQ(drop.alias, "ann");
  std::string bad = (scratch.Path() / "Door32.Sys").string();
  std::ofstream(bad, std::ios::binary) << "x\n";
  EXPECT_EQ(LoadError((scratch.Path() / "DOOR32.SYS").string()),
            bad + ": DOOR32.SYS line 1 is not a number")
      << "an error names the file that was read";
  std::ofstream(scratch.Path() / "door32.sys", std::ios::binary) << "x\n";
  std::string asked = (scratch.Path() / "DOOR32.SYS").string();
  EXPECT_EQ(LoadError(asked),
            asked +
                ": no such file, and Door32.Sys and door32.sys match it in another case; "
                "name one of them");
}

TEST(LoadDropFile, RefusesWhatIsNotARegularFile) {
  testing::ScratchDirectory scratch;
  std::string directory = (scratch.Path() / "DOOR.SYS").string();
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  std::string missing = (scratch.Path() / "chain.txt").string();
  const std::string notADropFile = ", not a drop file (a regular file)";
  struct Refused {
    std::string path;
    std::string reason;
  };
  const Refused refused[] = {
      {directory, "is a directory" + notADropFile},
      {missing, "No such file or directory"},
      {ThisSystem == SystemFamily::Windows ? "NUL" : "/dev/null",
       "is a character device" + notADropFile},
  };
  for (const Refused& file : refused) {
    EXPECT_EQ(LoadError(file.path), file.path + ": " + file.reason);
  }
}

}  // namespace
}  // namespace vrx
