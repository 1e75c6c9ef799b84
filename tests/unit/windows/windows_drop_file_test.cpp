// A Windows board's DOOR32.SYS: read from a path in Windows' own form, the caller's
// socket on line 2, and a device at the name refused unread.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "door/drop_file.h"

namespace vrx {
namespace {

TEST(WindowsDropFile, ADoor32SysInAWindowsPathGivesTheCallersSocket) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
  std::string path = std::string(folder) + "door32.sys";
  ASSERT_NE(path.find('\\'), std::string::npos);
  {
    std::ofstream file(path, std::ios::binary);
    file
        << "2\r\n1234\r\n38400\r\nBoard 1.0\r\n7\r\nJohn Smith\r\nJohnny\r\n10\r\n45\r\n1\r\n3\r\n";
  }
  ASSERT_EQ(DropFileFormatOfName(path), DropFileFormat::Door32Sys);
  DropFile drop = LoadDropFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(drop.commType, CommType::Telnet);
  EXPECT_EQ(drop.handle, 1234);
  EXPECT_EQ(drop.alias, "Johnny");
  EXPECT_EQ(drop.node, 3);
  EXPECT_EQ(DropFileFormatOfName("C:DOOR32.SYS"), DropFileFormat::Door32Sys);
}

TEST(WindowsDropFile, ADeviceAtTheNameIsRefused) {
  try {
    LoadDropFile("NUL");
    FAIL() << "NUL was read as a drop file";
  } catch (const DropFileError& error) {
    EXPECT_STREQ(error.what(), "NUL: is a character device, not a drop file (a regular file)");
  }
}

}  // namespace
}  // namespace vrx
