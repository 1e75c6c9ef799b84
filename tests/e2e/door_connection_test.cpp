// What a super-server or a board hands over as the caller's connection is checked before
// a byte goes out: --telnet's standard input and output must be a socket or a terminal,
// plain bytes a terminal, a pipe or a socket, and each end the right way round. What is
// none of these is refused at once, with nothing written into it and the reason in the
// record, instead of being read for ever (/dev/zero) or filled with screens (a file).
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/door_harness.h"
#include "support/whole_file.h"

namespace vrx::e2e {
namespace {

namespace fs = std::filesystem;

struct Ended {
  bool exited = false;
  int status = -1;
};

// The program with `input` as standard input, `output` as standard output, `handed` as
// descriptor 5 where it is not -1, and standard error into `err`; killed if it has not
// ended within five seconds.
Ended RunOn(int input, int output, int handed, const std::vector<std::string>& arguments,
            const fs::path& err) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input, 0);
    dup2(output, 1);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errFd, 2);
    if (handed >= 0) dup2(handed, 5);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != 5 || handed < 0) close(fd);
    }
    std::vector<std::string> words = {VRXAPP_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ended ended;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended.exited = true;
      ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return ended;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return ended;
}

// The descriptors of one case, made in `base`; closed at the end.
struct Descriptors {
  int input = -1, output = -1, handed = -1;
  std::vector<int> owned;
  ~Descriptors() {
    for (int fd : owned) close(fd);
  }
  int Own(int fd) {
    owned.push_back(fd);
    return fd;
  }
  // A pipe: its read end, then its write end.
  std::pair<int, int> Pipe() {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return {-1, -1};
    return {Own(ends[0]), Own(ends[1])};
  }
  int Socket() {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    Own(ends[1]);
    return Own(ends[0]);
  }
  int File(const fs::path& path, const std::string& content, int flags) {
    std::ofstream(path, std::ios::binary) << content;
    return Own(open(path.c_str(), flags));
  }
};

struct ConnectionCase {
  const char* name;
  std::vector<std::string> arguments;  // "{door}": the DOOR32.SYS, comm type 1 on 5
  std::function<void(Descriptors&, const fs::path& base)> make;
  const char* refusal;  // the record's reason
};

void PrintTo(const ConnectionCase& c, std::ostream* out) {
  *out << c.name;
}

class ConnectionRefusalTest : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionRefusalTest, IsRefusedAtOnceWithNothingWrittenIntoIt) {
  const ConnectionCase& c = GetParam();
  DoorPlace place;
  const fs::path base = place.Base();
  std::ofstream(base / "door32.sys", std::ios::binary)
      << "1\r\n5\r\n115200\r\nTest Board\r\n1\r\nJane Caller\r\nJane\r\n30\r\n546\r\n1\r\n1\r\n";
  Descriptors fds;
  c.make(fds, base);
  ASSERT_TRUE(fds.input >= 0 && fds.output >= 0);
  std::vector<std::string> arguments;
  for (const std::string& word : c.arguments) {
    arguments.push_back(word == "{door}" ? (base / "door32.sys").string() : word);
  }
  arguments.insert(arguments.end(), {"--dir", place.AppsDir().string()});
  Ended ended = RunOn(fds.input, fds.output, fds.handed, arguments, base / "err");
  ASSERT_TRUE(ended.exited) << "still running after five seconds";
  EXPECT_EQ(ended.status, 2);
  std::string err = testing::ReadWholeFile(base / "err");
  bool door = c.arguments.front() == "--door";
  EXPECT_EQ(RecordOn(err), std::string(door ? "node 1 alias \"Jane\"" : "node - alias -") +
                               ": refused: the caller's connection, descriptor " + c.refusal +
                               "; no file (refused before the first screen)");
  if (fs::exists(base / "screens")) {
    EXPECT_EQ(fs::file_size(base / "screens"), 0u) << "screens were written into the file";
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Connections, ConnectionRefusalTest, ::testing::Values(
    ConnectionCase{"TelnetReadsDevZero", {"--telnet"},
        [](Descriptors& d, const fs::path&) { d.input = d.Own(open("/dev/zero", O_RDONLY)); d.output = d.Socket(); },
        "0 (its input), is a character device, not a connected socket or a terminal"},
    ConnectionCase{"TelnetReadsARegularFile", {"--telnet"},
        [](Descriptors& d, const fs::path& b) { d.input = d.File(b / "keys", "\r\r", O_RDONLY); d.output = d.Socket(); },
        "0 (its input), is a regular file, not a connected socket or a terminal"},
    ConnectionCase{"TelnetWritesARegularFile", {"--telnet"},
        [](Descriptors& d, const fs::path& b) { d.input = d.Socket(); d.output = d.File(b / "screens", "", O_WRONLY); },
        "1 (its output), is a regular file, not a connected socket or a terminal"},
    ConnectionCase{"TelnetOnPipes", {"--telnet"},
        [](Descriptors& d, const fs::path&) { d.input = d.Pipe().first; d.output = d.Pipe().second; },
        "0 (its input), is a pipe, not a connected socket or a terminal"},
    ConnectionCase{"PlainBytesReadAWriteEnd", {"--stdio"},
        [](Descriptors& d, const fs::path&) { d.input = d.Pipe().second; d.output = d.Pipe().second; },
        "0 (its input), is open for writing only, and cannot be read"},
    ConnectionCase{"PlainBytesWriteAReadEnd", {"--stdio"},
        [](Descriptors& d, const fs::path&) { d.input = d.Pipe().first; d.output = d.Pipe().first; },
        "1 (its output), is open for reading only, and cannot be written"},
    ConnectionCase{"CommTypeOneOnAWriteEnd", {"--door", "{door}"},
        [](Descriptors& d, const fs::path&) { d.input = d.output = d.Own(open("/dev/null", O_RDWR)); d.handed = d.Pipe().second; },
        "5, is open for writing only, and cannot be read"}),
    [](const ::testing::TestParamInfo<ConnectionCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vrx::e2e
