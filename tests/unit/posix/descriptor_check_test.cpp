// What a board may hand over as the caller's connection, one row a kind of descriptor,
// for a telnet socket and for a plain byte stream.
#include "door/descriptor_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace vrx {
namespace {

// A TCP connection on the loopback: the accepted end, the connecting end kept open.
struct LoopbackPair {
  int accepted = -1;
  int connecting = -1;
  int listener = -1;
  LoopbackPair() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    listener = socket(AF_INET, SOCK_STREAM, 0);
    bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    connecting = socket(AF_INET, SOCK_STREAM, 0);
    connect(connecting, reinterpret_cast<sockaddr*>(&address), length);
    accepted = accept(listener, nullptr, nullptr);
  }
  ~LoopbackPair() {
    for (int fd : {accepted, connecting, listener}) close(fd);
  }
};

struct Kind {
  const char* name;
  // Makes the descriptor; the descriptors to close afterwards go into `owned`.
  std::function<int(std::vector<int>& owned)> make;
  const char* asTelnet;       // the problem for a board's telnet socket; nullptr: none
  const char* asByteStream;   // the problem for plain bytes; nullptr: none
  const char* asSuperServer;  // the problem for a super-server's telnet; nullptr: none
};

int Owned(std::vector<int>& owned, int fd) {
  owned.push_back(fd);
  return fd;
}

// A pseudo-terminal's far end, open as `flags` says.
int PtyEnd(std::vector<int>& owned, int flags) {
  int master = Owned(owned, posix_openpt(O_RDWR | O_NOCTTY));
  grantpt(master);
  unlockpt(master);
  return Owned(owned, open(ptsname(master), flags | O_NOCTTY));
}

// clang-format off
const Kind Kinds[] = {
  {"connected TCP socket", [](std::vector<int>&) { static LoopbackPair pair; return pair.accepted; },
                                                   nullptr,                                   nullptr, nullptr},
  {"socket pair",          [](std::vector<int>& o) { int s[2]; socketpair(AF_UNIX, SOCK_STREAM, 0, s); Owned(o, s[1]); return Owned(o, s[0]); },
                                                   nullptr,                                   nullptr, nullptr},
  {"pipe",                 [](std::vector<int>& o) { int p[2]; pipe(p); Owned(o, p[1]); return Owned(o, p[0]); },
                                                   "is a pipe, not a connected socket",       nullptr,
                                                   "is a pipe, not a connected socket or a terminal"},
  {"pseudo-terminal",      [](std::vector<int>& o) { return PtyEnd(o, O_RDWR); },
                                                   "is a terminal, not a connected socket",   nullptr, nullptr},
  {"listening socket",     [](std::vector<int>&) { static LoopbackPair pair; return pair.listener; },
                                                   "is a listening socket, not a connected socket",
                                                   "is a listening socket, not a terminal, a pipe or a connected socket",
                                                   "is a listening socket, not a connected socket or a terminal"},
  {"unconnected socket",   [](std::vector<int>& o) { return Owned(o, socket(AF_INET, SOCK_STREAM, 0)); },
                                                   "is a socket that is not connected, not a connected socket",
                                                   "is a socket that is not connected, not a terminal, a pipe or a connected socket",
                                                   "is a socket that is not connected, not a connected socket or a terminal"},
  {"UDP socket",           [](std::vector<int>& o) { return Owned(o, socket(AF_INET, SOCK_DGRAM, 0)); },
                                                   "is a datagram socket, not a connected socket",
                                                   "is a datagram socket, not a terminal, a pipe or a connected socket",
                                                   "is a datagram socket, not a connected socket or a terminal"},
  {"regular file",         [](std::vector<int>& o) { char name[] = "/tmp/vrxapp-fd-XXXXXX"; int fd = mkstemp(name); unlink(name); return Owned(o, fd); },
                                                   "is a regular file, not a connected socket",
                                                   "is a regular file, not a terminal, a pipe or a connected socket",
                                                   "is a regular file, not a connected socket or a terminal"},
  {"directory",            [](std::vector<int>& o) { return Owned(o, open("/", O_RDONLY | O_DIRECTORY)); },
                                                   "is a directory, not a connected socket",
                                                   "is a directory, not a terminal, a pipe or a connected socket",
                                                   "is a directory, not a connected socket or a terminal"},
  {"/dev/null",            [](std::vector<int>& o) { return Owned(o, open("/dev/null", O_RDWR)); },
                                                   "is a character device, not a connected socket",
                                                   "is a character device, not a terminal, a pipe or a connected socket",
                                                   "is a character device, not a connected socket or a terminal"},
  {"/dev/zero",            [](std::vector<int>& o) { return Owned(o, open("/dev/zero", O_RDONLY)); },
                                                   "is a character device, not a connected socket",
                                                   "is a character device, not a terminal, a pipe or a connected socket",
                                                   "is a character device, not a connected socket or a terminal"},
  {"closed descriptor",    [](std::vector<int>&) { return 1000; },
                                                   "is not open",                             "is not open", "is not open"},
};
// clang-format on

TEST(DescriptorCheck, EachKindServesWhatItCan) {
  for (const Kind& kind : Kinds) {
    std::vector<int> owned;
    int fd = kind.make(owned);
    ASSERT_TRUE(fd >= 0 || fd == 1000) << kind.name;
    auto expect = [&](DescriptorNeed need, const char* problem) {
      std::optional<std::string> found = DescriptorProblem(fd, need);
      if (problem) {
        EXPECT_EQ(found.value_or("none"), problem) << kind.name;
      } else {
        EXPECT_EQ(found, std::nullopt) << kind.name;
      }
    };
    expect(DescriptorNeed::ConnectedSocket, kind.asTelnet);
    expect(DescriptorNeed::ByteStream, kind.asByteStream);
    expect(DescriptorNeed::SocketOrTerminal, kind.asSuperServer);
    // The socket --connect made only needs to be open.
    expect(DescriptorNeed::Open, fd == 1000 ? "is not open" : nullptr);
    for (int o : owned) close(o);
  }
}

// Each end of a connection the way round it must be: the input open for reading, the
// output for writing. The record names the descriptor, and which end it is where the
// two are apart.
TEST(DescriptorCheck, EachEndOfTheConnectionTheRightWayRound) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int back[2];
  ASSERT_EQ(pipe(back), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  std::vector<int> owned;
  int ptyReadOnly = PtyEnd(owned, O_RDONLY);
  const int read = pipeEnds[0], write = back[1];
  struct Case {
    const char* name;
    int input, output;
    DescriptorNeed need;
    std::string problem;  // "": none
  };
  // clang-format off
  const Case cases[] = {
    {"pipes the right way round", read,       write,       DescriptorNeed::ByteStream, ""},
    {"one socket both ways",      sockets[0], sockets[0],  DescriptorNeed::ByteStream, ""},
    {"a write end as input",      write,      write,       DescriptorNeed::ByteStream,
     "the caller's connection, descriptor " + std::to_string(write) + ", is open for writing only, and cannot be read"},
    {"a read end as output",      read,       read,        DescriptorNeed::ByteStream,
     "the caller's connection, descriptor " + std::to_string(read) + ", is open for reading only, and cannot be written"},
    {"both ends swapped",         write,      read,        DescriptorNeed::ByteStream,
     "the caller's connection, descriptor " + std::to_string(write) + " (its input), is open for writing only, and cannot be read"},
    {"a terminal read only",      sockets[0], ptyReadOnly, DescriptorNeed::SocketOrTerminal,
     "the caller's connection, descriptor " + std::to_string(ptyReadOnly) + " (its output), is open for reading only, and cannot be written"},
    {"a kind wrong before an end", read,      1000,        DescriptorNeed::ByteStream,
     "the caller's connection, descriptor 1000 (its output), is not open"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionProblem(c.input, c.output, c.need).value_or(""), c.problem) << c.name;
  }
  for (int fd : {pipeEnds[0], pipeEnds[1], back[0], back[1], sockets[0], sockets[1]}) close(fd);
  for (int fd : owned) close(fd);
}

}  // namespace
}  // namespace vrx
