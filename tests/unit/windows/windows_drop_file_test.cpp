// A Windows board's DOOR32.SYS: read from a path in Windows' own form, the caller's
// socket on line 2, and a named pipe at the name refused unread.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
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

// A named pipe at the name: opened as its client, it is seen for a pipe and refused at
// once, never read (which would wait for its server to write).
TEST(WindowsDropFile, ANamedPipeIsRefusedWithoutWaitingForItsServer) {
  const std::string name = "\\\\.\\pipe\\vrxapp-door32-" + std::to_string(GetCurrentProcessId());
  HANDLE server =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::future<std::string> error = std::async(std::launch::async, [&] {
    try {
      LoadDropFile(name);
      return std::string("read");
    } catch (const DropFileError& refused) {
      return std::string(refused.what());
    }
  });
  if (error.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "still waiting on the pipe";
    DWORD written = 0;
    WriteFile(server, "x", 1, &written, nullptr);  // what the read waits for
  }
  EXPECT_EQ(error.get(), name + ": is a FIFO, not a drop file (a regular file)");
  CloseHandle(server);
}

}  // namespace
}  // namespace vrx
