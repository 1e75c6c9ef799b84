// The Windows family of the platform floor where the door stands on it: reads, writes
// and the wait on a loopback connection's sockets, the fallback to the handle for what
// is no socket of this process, closing and telling what is open, the safe open of a
// drop file, and the save's file operations.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/descriptors.h"
#include "platform/file_operations.h"
#include "platform/held_folder.h"
#include "platform/output_queue.h"
#include "platform/safe_open.h"
#include "platform/wait.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "support/windows/loopback_sockets.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;
using testing::Fd;

// A deadline soon enough that a test waiting for nothing stays fast.
std::chrono::steady_clock::time_point Soon() {
  return std::chrono::steady_clock::now() + 20ms;
}

class Loopback : public ::testing::Test {
 protected:
  testing::LoopbackSockets sockets_;
  SOCKET& caller_ = sockets_.caller;
  SOCKET& door_ = sockets_.door;
};

TEST_F(Loopback, BytesGoBothWaysAndTheWaitSaysWhenThereAreSome) {
  bool socket = true;
  ASSERT_EQ(WriteSome(Fd(door_), "Welcome", 7, socket), 7);
  EXPECT_TRUE(socket);
  char bytes[16];
  ASSERT_EQ(ReadSome(Fd(caller_), bytes, sizeof bytes), 7);
  EXPECT_EQ(std::string(bytes, 7), "Welcome");

  // Nothing sent yet: the deadline passes with nothing woken, the output unasked while
  // there is nothing to send; asked, it takes bytes.
  Woken none = WaitFor({Fd(door_), -1, Fd(door_), false}, Soon(), "wait");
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
  testing::LoopbackSockets::Close(caller_);
  Woken woken = WaitFor({Fd(door_), -1, -1, false}, std::nullopt, "wait");
  EXPECT_TRUE(woken.input);
  char bytes[4];
  EXPECT_EQ(ReadSome(Fd(door_), bytes, sizeof bytes), 0);
  EXPECT_TRUE(IsOpenDescriptor(Fd(door_)));
}

// A caller's connection reset (a client killed, a router's timeout) is the end too,
// and a write to it fails as a write to a caller who has gone.
TEST_F(Loopback, AResetConnectionReadsAsTheEndAndRefusesWrites) {
  linger abort{1, 0};
  ASSERT_EQ(
      setsockopt(caller_, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&abort), sizeof abort), 0);
  testing::LoopbackSockets::Close(caller_);
  EXPECT_TRUE(WaitFor({Fd(door_), -1, -1, false}, std::nullopt, "wait").input);
  char bytes[4];
  EXPECT_EQ(ReadSome(Fd(door_), bytes, sizeof bytes), 0);
  bool socket = true;
  errno = 0;
  EXPECT_EQ(WriteSome(Fd(door_), "gone?", 5, socket), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_TRUE(socket);
}

TEST_F(Loopback, ANonBlockingSocketWithNothingToReadSaysNotNow) {
  u_long on = 1;
  ASSERT_EQ(ioctlsocket(door_, FIONBIO, &on), 0);
  char bytes[4];
  EXPECT_EQ(ReadSome(Fd(door_), bytes, sizeof bytes), -1);
  EXPECT_EQ(errno, EAGAIN);
}

// Telnet's Synch comes as urgent data, which a socket not told to read it inline
// (one this process's Winsock cannot set) holds apart: it is no caller who has gone.
TEST_F(Loopback, UrgentDataIsNoHangUp) {
  ASSERT_EQ(send(caller_, "\xF2", 1, MSG_OOB), 1);
  Woken woken = WaitFor({-1, -1, Fd(door_), false}, Soon(), "wait");
  EXPECT_FALSE(woken.outputGone);
  EXPECT_FALSE(woken.output);
}

TEST_F(Loopback, AClosedSocketIsOpenNoMore) {
  ASSERT_TRUE(IsOpenDescriptor(Fd(caller_)));
  CloseDescriptor(Fd(caller_));
  EXPECT_FALSE(IsOpenDescriptor(Fd(caller_)));
  caller_ = INVALID_SOCKET;
}

TEST(WindowsWait, NothingWatchedIsASleepUntilTheDeadline) {
  auto deadline = Soon();
  EXPECT_FALSE(WaitFor({}, deadline, "wait").Any());
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

// An anonymous pipe's ends, as the int the platform's interfaces take.
struct Pipe {
  Pipe() { EXPECT_TRUE(CreatePipe(&reader, &writer, nullptr, 0)); }
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  int In() const { return static_cast<int>(reinterpret_cast<std::uintptr_t>(reader)); }
  int Out() const { return static_cast<int>(reinterpret_cast<std::uintptr_t>(writer)); }
};

TEST(WindowsDescriptors, WhatIsNoSocketIsWrittenAndReadByItsHandle) {
  testing::StartWinsock();
  Pipe pipe;
  bool socket = true;
  EXPECT_EQ(WriteSome(pipe.Out(), "abc", 3, socket), 3);
  EXPECT_FALSE(socket);
  EXPECT_EQ(WriteSome(pipe.Out(), "de", 2, socket), 2);
  char bytes[8];
  ASSERT_EQ(ReadSome(pipe.In(), bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "abcde");
  EXPECT_TRUE(IsOpenDescriptor(pipe.Out()));
  CloseDescriptor(pipe.Out());
  EXPECT_FALSE(IsOpenDescriptor(pipe.Out()));
  CloseDescriptor(pipe.In());
}

// By the handle as by the socket: the other end gone is the end for a read, EPIPE for
// a write.
TEST(WindowsDescriptors, AHandleWhoseOtherEndHasGone) {
  testing::StartWinsock();
  Pipe hungUp;
  CloseDescriptor(hungUp.Out());
  char bytes[4];
  EXPECT_EQ(ReadSome(hungUp.In(), bytes, sizeof bytes), 0);
  CloseDescriptor(hungUp.In());

  Pipe unread;
  CloseDescriptor(unread.In());
  bool socket = false;
  errno = 0;
  EXPECT_EQ(WriteSome(unread.Out(), "x", 1, socket), -1);
  EXPECT_EQ(errno, EPIPE);
  CloseDescriptor(unread.Out());
}

TEST(WindowsSafeOpen, OnlyARegularFileIsReadAndOnlyUpToTheLimit) {
  testing::ScratchDirectory scratch;
  std::string folder = scratch.Path().string();
  std::string path = folder + "\\door32.sys";
  std::ofstream(path, std::ios::binary) << "2\r\n1234\r\n";
  RegularFileRead whole = ReadRegularFile(path, 100);
  EXPECT_EQ(whole.error, 0);
  EXPECT_EQ(whole.kind, FileKind::Regular);
  EXPECT_EQ(whole.text, "2\r\n1234\r\n");
  EXPECT_GT(ReadRegularFile(path, 3).text.size(), 3u);
  EXPECT_EQ(HeldFolder(path).Error(), ENOTDIR);
  std::remove(path.c_str());

  EXPECT_EQ(ReadRegularFile(path, 100).error, ENOENT);
  EXPECT_EQ(ReadRegularFile(folder + "\\gone\\door32.sys", 100).error, ENOENT);
  EXPECT_EQ(HeldFolder(path).Error(), ENOENT);
  EXPECT_EQ(ReadRegularFile(folder, 100).kind, FileKind::Directory);
  EXPECT_EQ(HeldFolder(folder).Error(), 0);
}

// A name Windows gives a device, in a folder or not, with an extension or not, opens
// the device: it is seen for one and read not at all. (CON opens only in a console,
// which wine gives no test.)
TEST(WindowsSafeOpen, ADeviceNameIsADeviceWhereverItStands) {
  testing::ScratchDirectory scratch;
  std::string folder = scratch.Path().string();
  const std::string names[] = {
      "NUL", "nul", "NUL.SYS", folder + "\\NUL", folder + "\\nul.txt", "\\\\.\\NUL"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RegularFileRead device = ReadRegularFile(name, 100);
    EXPECT_EQ(device.error, 0);
    EXPECT_EQ(device.kind, FileKind::CharacterDevice);
    EXPECT_TRUE(device.text.empty());
  }
}

DWORD AttributesOf(const std::string& path) {
  return GetFileAttributesA(path.c_str());
}

// The temporary file is made hidden, and only on a free name; the file it becomes is
// shown again, for the applicant to find.
TEST(WindowsFileOperations, TheTemporaryIsHiddenAndTheSavedFileIsNot) {
  testing::ScratchDirectory scratch;
  const FileOperations system = SystemFileOperations();
  const HeldFolder folder(scratch.Path().string());
  ASSERT_TRUE(folder.Held());
  std::string temporary = (scratch.Path() / "temporary.tmp").string();
  std::string saved = (scratch.Path() / "AB-VRX.APP").string();

  int fd = system.createExclusive(folder, "temporary.tmp", 0600);
  ASSERT_GE(fd, 0);
  EXPECT_NE(AttributesOf(temporary) & FILE_ATTRIBUTE_HIDDEN, 0u);
  errno = 0;
  EXPECT_EQ(system.createExclusive(folder, "temporary.tmp", 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(system.write(fd, "new", 3), 3);
  ASSERT_EQ(system.flush(fd), 0);
  ASSERT_EQ(system.close(fd), 0);

  std::ofstream(saved, std::ios::binary) << "replaced";
  ASSERT_EQ(system.rename(folder, "temporary.tmp", "AB-VRX.APP"), 0);
  EXPECT_EQ(AttributesOf(saved) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(testing::ReadWholeFile(saved), "new");
  EXPECT_EQ(AttributesOf(temporary), INVALID_FILE_ATTRIBUTES);
  std::vector<std::string> names;
  ASSERT_EQ(system.listNames(folder, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"AB-VRX.APP"});

  ASSERT_EQ(system.remove(folder, "AB-VRX.APP"), 0);
  errno = 0;
  EXPECT_EQ(system.remove(folder, "AB-VRX.APP"), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A folder held cannot be renamed or removed from under the program, so that its path
// goes on naming the folder that was checked; its room can be read. A path that is no
// folder is not held.
TEST(WindowsFileOperations, AHeldFolderCannotBeMovedAway) {
  testing::ScratchDirectory scratch;
  const std::string path = (scratch.Path() / "apps").string();
  std::filesystem::create_directory(path);
  {
    const HeldFolder folder(path);
    ASSERT_TRUE(folder.Held());
    EXPECT_FALSE(MoveFileA(path.c_str(), (path + ".old").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_FALSE(folder.Removed());
    EXPECT_TRUE(FreeBytes(folder).has_value());
    EXPECT_EQ(std::filesystem::path(folder.PathNow()).filename().string(), "apps");
  }
  EXPECT_TRUE(MoveFileA(path.c_str(), (path + ".old").c_str()));
  std::ofstream(path, std::ios::binary) << "a file";
  EXPECT_EQ(HeldFolder(path).Error(), ENOTDIR);
  EXPECT_EQ(HeldFolder(path + ".gone").Error(), ENOENT);
}

}  // namespace
}  // namespace vrx
