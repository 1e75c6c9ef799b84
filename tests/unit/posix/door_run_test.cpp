// The door's run over its order of checks: each case breaks one check, or two at once
// to show which comes first, and gets the status, the record's ending and reason, the
// line the caller is sent, and whether the program was asked at all; the record is
// written once, to standard error where it is the board's and to the --log file, and
// nothing of it reaches the caller. The caller is the far end of a socket pair handed
// over as --socket, or a DOOR32.SYS names it; where standard error is the caller's, it is
// that socket too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <variant>

#include "door/door_run.h"
#include "support/scratch_directory.h"
#include "support/socket_pair.h"

namespace vrx {
namespace {

// The program above the door, as far as the door sees it.
class FakeProgram : public DoorProgram {
 public:
  std::string folderProblem;
  bool ran = false;

  std::string FolderProblem() override { return folderProblem; }
  int Run(ConnectionDevice&, CallRecord& record) override {
    ran = true;
    record.end = CallEnd::Saved;
    record.file = "AB-VRX.APP";
    return 0;
  }
};

// A DOOR32.SYS for a telnet caller on `socket`, its terminal ANSI or plain ASCII.
std::string Door32(int socket, bool ansi) {
  return "2\r\n" + std::to_string(socket) +
         "\r\n38400\r\nSome Board\r\n7\r\nAnn Caller\r\nann\r\n" + "30\r\n45\r\n" +
         (ansi ? "1" : "0") + "\r\n3\r\n";
}

struct Call {
  testing::SocketPair& caller;
  DoorRequest& request;
  FakeProgram& program;
};

struct Case {
  const char* name;
  std::function<void(Call&)> arrange;
  int status;
  CallEnd end;
  std::string reason;  // its start
  std::string told;    // what the caller's screen gets, its end ("" for none)
  bool ran;
};

const std::string DoorFile = "door32.sys";
void WriteDoorFile(const std::string& text) {
  std::ofstream(DoorFile, std::ios::binary) << text;
}

const std::string LogFile = "calls.log";
const std::string CannotStart = "This door cannot start right now; please tell the sysop.";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standard error as `fd` for the test's length, then back.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(int fd) : saved_(dup(2)) { dup2(fd, 2); }
  ~StandardErrorAs() { dup2(saved_, 2), close(saved_); }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  int saved_;
};

// clang-format off
const Case Cases[] = {
  {"a command line that could not be read, before the log and the drop file",
   [](Call& s) { s.request.stderrIsCaller = true; s.request.commandLineError = "unknown option '--frobnicate'";
                  s.request.log = "missing/calls.log"; s.request.dropFile = "missing/door32.sys"; },
   2, CallEnd::Refused, "unknown option '--frobnicate'", CannotStart, false},
  {"a --log that cannot be opened, before the drop file",
   [](Call& s) { s.request.stderrIsCaller = true; s.request.log = "missing/calls.log";
                  s.request.dropFile = "missing/door32.sys"; },
   2, CallEnd::Refused, "--log missing/calls.log: No such file or directory", CannotStart, false},
  {"a --log that cannot be opened, where standard error is the board's: recorded there",
   [](Call& s) { s.request.log = "missing/calls.log"; s.request.dropFile = "missing/door32.sys"; },
   2, CallEnd::Refused, "--log missing/calls.log: No such file or directory", "", false},
  {"a --log that is no regular file, before the drop file, the --dir and the connection",
   [](Call& s) { s.request.log = "."; s.request.dropFile = "missing/door32.sys";
                  s.request.line.socket = 1000; s.request.directory = "/nonexistent"; },
   2, CallEnd::Refused, "--log .: is a directory, not a regular file", "", false},
  {"a drop file that cannot be read, where standard error is the caller's",
   [](Call& s) { s.request.stderrIsCaller = true; s.request.dropFile = "missing/door32.sys"; },
   2, CallEnd::Refused, "missing/door32.sys: No such file or directory", CannotStart, false},
  {"a plain ASCII caller, where standard error is the caller's: told once",
   [](Call& s) { s.request.stderrIsCaller = true; WriteDoorFile(Door32(s.caller.Near(), false));
                  s.request.dropFile = DoorFile; },
   2, CallEnd::Refused, "the caller's terminal is plain ASCII", std::string(NeedsAnsi) + "\r\n", false},
  {"a drop file that cannot be read",
   [](Call& s) { s.request.dropFile = "missing/door32.sys"; s.request.directory = "/nonexistent"; },
   2, CallEnd::Refused, "missing/door32.sys: No such file or directory", "", false},
  {"on Windows, a caller on standard input and output",
   [](Call& s) { s.request.connection.stdio = true; s.request.system = SystemFamily::Windows;
                  s.request.directory = "/nonexistent"; },
   2, CallEnd::Refused, "on Windows the caller's connection must be a socket", "", false},
  {"a --dir that is no directory, before the connection is looked at",
   [](Call& s) { s.request.line.socket = 1000; s.request.directory = "/nonexistent"; },
   2, CallEnd::Refused, "--dir /nonexistent: No such file or directory", "", false},
  {"a descriptor that is not open",
   [](Call& s) { s.request.line.socket = 1000; },
   2, CallEnd::Refused, "the caller's connection, descriptor 1000, ", "", false},
  {"a plain ASCII caller, before the folder's problem",
   [](Call& s) { WriteDoorFile(Door32(s.caller.Near(), false)); s.request.dropFile = DoorFile;
                  s.program.folderProblem = "the folder is full"; },
   2, CallEnd::Refused, "the caller's terminal is plain ASCII", std::string(NeedsAnsi) + "\r\n", false},
  {"a folder that cannot take the application",
   [](Call& s) { s.request.line.socket = s.caller.Near(); s.program.folderProblem = "the folder is full"; },
   1, CallEnd::Refused, "the folder is full", std::string(CannotTakeApplications) + "\r\n", false},
  {"a caller served",
   [](Call& s) { WriteDoorFile(Door32(s.caller.Near(), true)); s.request.dropFile = DoorFile; },
   0, CallEnd::Saved, "", "", true},
};
// clang-format on

TEST(DoorRun, EachCheckRefusesTheCallBeforeTheNext) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory scratch;
    testing::SocketPair caller;
    DoorRequest request;
    request.system = SystemFamily::Posix;
    request.log = LogFile;
    FakeProgram program;
    Call call{caller, request, program};
    c.arrange(call);
    int boardsError = open("stderr", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(boardsError, 0);
    std::variant<DoorEnd, RunLocally> run;
    {
      StandardErrorAs err(request.stderrIsCaller ? caller.Near() : boardsError);
      run = RunDoor(request, program);
    }
    close(boardsError);
    ASSERT_TRUE(std::holds_alternative<DoorEnd>(run));
    const DoorEnd& end = std::get<DoorEnd>(run);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.record.end, c.end);
    EXPECT_EQ(end.record.reason.substr(0, c.reason.size()), c.reason);
    EXPECT_EQ(program.ran, c.ran);
    std::string told = caller.ReadFar();
    if (c.told == CannotStart) {
      EXPECT_EQ(told.rfind(CannotStart, 0), 0u) << "one line, and nothing before it: " << told;
    } else {
      EXPECT_EQ(told.substr(told.size() - std::min(told.size(), c.told.size())), c.told);
      EXPECT_EQ(told.find(CannotStart), std::string::npos) << "told twice: " << told;
    }
    // The record, once, where the sysop reads it, and none of it on the caller's screen.
    std::string line = CallRecordLine(end.record) + "\n";
    EXPECT_EQ(ReadAll("stderr"), request.stderrIsCaller ? "" : "vrxapp: " + line);
    EXPECT_EQ(ReadAll(LogFile), request.log == LogFile ? line : "");
    EXPECT_EQ(told.find("vrxapp"), std::string::npos) << told;
    if (c.ran) {
      EXPECT_EQ(end.record.file, "AB-VRX.APP");
      EXPECT_EQ(end.record.alias, "ann");
      EXPECT_EQ(end.record.node, 3);
    }
  }
}

// With --local: without it the board's local console is the caller on standard input
// and output.
TEST(DoorRun, ADropFileThatPutsTheCallerAtTheLocalTerminalIsALocalRun) {
  testing::ScratchDirectory scratch;
  WriteDoorFile("0\r\n0\r\n38400\r\nSome Board\r\n7\r\nAnn\r\nann\r\n30\r\n45\r\n1\r\n3\r\n");
  DoorRequest request;
  request.dropFile = DoorFile;
  request.connection.local = true;
  request.connection.charset = CellEncoding::Cp437;
  request.log = LogFile;
  FakeProgram program;
  std::variant<DoorEnd, RunLocally> run = RunDoor(request, program);
  ASSERT_TRUE(std::holds_alternative<RunLocally>(run));
  EXPECT_EQ(ReadAll(LogFile), "") << "the local run keeps no record of a call";
  EXPECT_EQ(std::get<RunLocally>(run).cells, CellEncoding::Cp437);
  EXPECT_FALSE(program.ran);
}

}  // namespace
}  // namespace vrx
