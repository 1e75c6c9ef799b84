// The Windows family of the platform floor where the door stands on it: reads, writes
// and the wait on a loopback connection's sockets, the fallback to the handle for what
// is no socket of this process, and the safe open of a drop file.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/descriptors.h"
#include "platform/output_queue.h"
#include "platform/safe_open.h"
#include "platform/wait.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;

int Fd(SOCKET socket) {
  return static_cast<int>(socket);
}

// A connected pair of TCP sockets on the loopback, as a board and its caller hold.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    caller_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(caller_, reinterpret_cast<sockaddr*>(&address), length), 0);
    door_ = accept(listener, nullptr, nullptr);
    closesocket(listener);
    ASSERT_NE(door_, INVALID_SOCKET);
  }
  void TearDown() override {
    if (caller_ != INVALID_SOCKET) closesocket(caller_);
    if (door_ != INVALID_SOCKET) closesocket(door_);
    WSACleanup();
  }

  SOCKET caller_ = INVALID_SOCKET;
  SOCKET door_ = INVALID_SOCKET;
};

TEST_F(Loopback, BytesGoBothWaysAndTheWaitSaysWhenThereAreSome) {
  bool socket = true;
  ASSERT_EQ(WriteSome(Fd(door_), "Welcome", 7, socket), 7);
  EXPECT_TRUE(socket);
  char bytes[16];
  ASSERT_EQ(ReadSome(Fd(caller_), bytes, sizeof bytes), 7);
  EXPECT_EQ(std::string(bytes, 7), "Welcome");

  // Nothing sent yet: the deadline passes with nothing woken, and the output takes bytes.
  Woken none =
      WaitFor({Fd(door_), -1, Fd(door_), false}, std::chrono::steady_clock::now() + 20ms, "wait");
  EXPECT_FALSE(none.Any());
  Woken writable = WaitFor({Fd(door_), -1, Fd(door_), true}, std::nullopt, "wait");
  EXPECT_TRUE(writable.output);
  EXPECT_FALSE(writable.input);

  ASSERT_EQ(send(caller_, "y\r", 2, 0), 2);
  Woken typed = WaitFor({Fd(door_), -1, -1, false}, std::nullopt, "wait");
  EXPECT_TRUE(typed.input);
  ASSERT_EQ(ReadSome(Fd(door_), bytes, sizeof bytes), 2);
  EXPECT_EQ(std::string(bytes, 2), "y\r");
  EXPECT_EQ(ConnectionOutputQueue(Fd(door_)), std::nullopt);
}

TEST_F(Loopback, AWakeUpSocketWakesTheWait) {
  ASSERT_EQ(send(caller_, "!", 1, 0), 1);
  Woken woken = WaitFor({-1, Fd(door_), -1, false}, std::nullopt, "wait");
  EXPECT_TRUE(woken.wake);
  EXPECT_FALSE(woken.input);
}

TEST_F(Loopback, AHungUpCallerReadsAsTheEnd) {
  closesocket(caller_);
  caller_ = INVALID_SOCKET;
  Woken woken = WaitFor({Fd(door_), -1, -1, false}, std::nullopt, "wait");
  EXPECT_TRUE(woken.input);
  char bytes[4];
  EXPECT_EQ(ReadSome(Fd(door_), bytes, sizeof bytes), 0);
  EXPECT_TRUE(IsOpenDescriptor(Fd(door_)));
}

TEST_F(Loopback, ANonBlockingSocketWithNothingToReadSaysNotNow) {
  u_long on = 1;
  ASSERT_EQ(ioctlsocket(door_, FIONBIO, &on), 0);
  char bytes[4];
  EXPECT_EQ(ReadSome(Fd(door_), bytes, sizeof bytes), -1);
  EXPECT_EQ(errno, EAGAIN);
}

TEST(WindowsDescriptors, WhatIsNoSocketIsWrittenAndReadByItsHandle) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
  int out = static_cast<int>(reinterpret_cast<std::uintptr_t>(writer));
  int in = static_cast<int>(reinterpret_cast<std::uintptr_t>(reader));
  bool socket = true;
  EXPECT_EQ(WriteSome(out, "abc", 3, socket), 3);
  EXPECT_FALSE(socket);
  EXPECT_EQ(WriteSome(out, "de", 2, socket), 2);
  char bytes[8];
  ASSERT_EQ(ReadSome(in, bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "abcde");
  EXPECT_TRUE(IsOpenDescriptor(out));
  CloseDescriptor(out);
  CloseDescriptor(in);
  WSACleanup();
}

TEST(WindowsSafeOpen, OnlyARegularFileIsReadAndOnlyUpToTheLimit) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
  std::string path = std::string(folder) + "vrxapp-door32-test.sys";
  {
    std::ofstream file(path, std::ios::binary);
    file << "2\r\n1234\r\n";
  }
  RegularFileRead whole = ReadRegularFile(path, 100);
  EXPECT_EQ(whole.error, 0);
  EXPECT_EQ(whole.kind, FileKind::Regular);
  EXPECT_EQ(whole.text, "2\r\n1234\r\n");
  EXPECT_GT(ReadRegularFile(path, 3).text.size(), 3u);
  EXPECT_EQ(DirectoryError(path), ENOTDIR);
  std::remove(path.c_str());

  EXPECT_EQ(ReadRegularFile(path, 100).error, ENOENT);
  EXPECT_EQ(DirectoryError(path), ENOENT);
  EXPECT_EQ(ReadRegularFile(folder, 100).kind, FileKind::Directory);
  EXPECT_EQ(DirectoryError(folder), 0);
  RegularFileRead device = ReadRegularFile("NUL", 100);
  EXPECT_EQ(device.error, 0);
  EXPECT_EQ(device.kind, FileKind::CharacterDevice);
  EXPECT_TRUE(device.text.empty());
}

}  // namespace
}  // namespace vrx
