// Drop files: what each DOOR32.SYS and DOOR.SYS tells the program, and the files it refuses
// with the line named.
#include <gtest/gtest.h>

#include <string>

#include "door/drop_file.h"

namespace vrx {
namespace {

using std::chrono::minutes;

// A DOOR32.SYS with the lines the program reads set, the others as a board writes them.
std::string Door32(const char* comm, const char* handle, const char* baud, const char* left,
                   const char* emulation, const char* end = "\r\n") {
  std::string text;
  for (const char* line :
       {comm, handle, baud, "Some Board", "7", "Ann Caller", "ann", "30", left, emulation, "1"}) {
    text += std::string(line) + end;
  }
  return text;
}

// A DOOR.SYS: port, baud, then lines 3 to 18, minutes left, graphics, and the rest.
std::string DoorSys(const char* port, const char* baud, const char* left, const char* graphics) {
  std::string text = std::string(port) + "\r\n" + baud + "\r\n";
  for (int line = 3; line <= 18; ++line) text += "Y\r\n";
  text += std::string(left) + "\r\n" + graphics + "\r\n23\r\nY\r\n";
  return text;
}

std::string Unended(std::string text) {
  return text.substr(0, text.size() - 2);
}

struct Good {
  const char* name;
  std::string text;
  CommType commType;
  std::optional<int> handle;
  long baud;
  long minutesLeft;
  bool ansi;
};

// clang-format off
const Good Goods[] = {
  {"telnet socket",          Door32("2", "5", "38400", "45", "1"),           CommType::Telnet, 5,            38400, 45,  true},
  {"local",                  Door32("0", "0", "0", "60", "1"),               CommType::Local,  std::nullopt, 0,     60,  true},
  {"serial, LF line ends",   Door32("1", "3", "2400", "10", "1", "\n"),      CommType::Serial, 3,            2400,  10,  true},
  {"blanks around values",   Door32(" 2 ", "\t7", "0", " 0", "4"),           CommType::Telnet, 7,            0,     0,   true},
  {"ASCII emulation",        Door32("2", "5", "0", "45", "0"),               CommType::Telnet, 5,            0,     45,  false},
  {"no line end at the end", Unended(Door32("2", "5", "0", "45", "1")),      CommType::Telnet, 5,            0,     45,  true},
  {"DOOR.SYS local",         DoorSys("COM0:", "0", "90", "GR"),              CommType::Local,  std::nullopt, 0,     90,  true},
  {"DOOR.SYS remote",        DoorSys("COM1:", "2400", "12", "GR"),           CommType::Serial, std::nullopt, 2400,  12,  true},
  {"DOOR.SYS plain text",    DoorSys("COM2:", "9600", "12", "NG"),           CommType::Serial, std::nullopt, 9600,  12,  false},
};
// clang-format on

TEST(DropFile, EachFileTellsItsConnection) {
  for (const Good& good : Goods) {
    SCOPED_TRACE(good.name);
    DropFile drop = ReadDropFile(good.text);
    EXPECT_EQ(drop.commType, good.commType);
    EXPECT_EQ(drop.handle, good.handle);
    EXPECT_EQ(drop.baud, good.baud);
    EXPECT_EQ(drop.timeLeft, minutes(good.minutesLeft));
    EXPECT_EQ(drop.ansi, good.ansi);
  }
}

struct Bad {
  std::string text;
  const char* message;
};

// clang-format off
const Bad Bads[] = {
  {"",                                        "DOOR32.SYS line 1 is missing"},
  {Door32("3", "5", "0", "45", "1"),          "DOOR32.SYS line 1 is out of range"},
  {Door32("2", "-1", "0", "45", "1"),         "DOOR32.SYS line 2 is out of range"},
  {Door32("2", "5x", "0", "45", "1"),         "DOOR32.SYS line 2 is not a number"},
  {Door32("2", "", "0", "45", "1"),           "DOOR32.SYS line 2 is not a number"},
  {Door32("2", "5", "99999999999999999999", "45", "1"), "DOOR32.SYS line 3 is not a number"},
  {Door32("2", "5", "0", "-3", "1"),          "DOOR32.SYS line 9 is out of range"},
  {"2\r\n5\r\n0\r\n",                         "DOOR32.SYS line 9 is missing"},
  {DoorSys("COMX:", "0", "90", "GR"),         "DOOR.SYS line 1 is not a port"},
  {DoorSys("COM1:", "0", "90", "RIP"),        "DOOR.SYS line 20 is not GR, NG or 7E"},
  {std::string(DropFileLimit + 1, '2'),       "drop file is too large"},
};
// clang-format on

TEST(DropFile, AFileItCannotUseIsRefusedWithTheLine) {
  for (const Bad& bad : Bads) {
    SCOPED_TRACE(bad.message);
    try {
      ReadDropFile(bad.text);
      ADD_FAILURE() << "accepted";
    } catch (const DropFileError& error) {
      EXPECT_STREQ(error.what(), bad.message);
    }
  }
}

}  // namespace
}  // namespace vrx
