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
  const char* asTelnet;      // the problem for a telnet socket; nullptr: none
  const char* asByteStream;  // the problem for plain bytes; nullptr: none
};

int Owned(std::vector<int>& owned, int fd) {
  owned.push_back(fd);
  return fd;
}

// clang-format off
const Kind Kinds[] = {
  {"connected TCP socket", [](std::vector<int>&) { static LoopbackPair pair; return pair.accepted; },
                                                   nullptr,                                   nullptr},
  {"socket pair",          [](std::vector<int>& o) { int s[2]; socketpair(AF_UNIX, SOCK_STREAM, 0, s); Owned(o, s[1]); return Owned(o, s[0]); },
                                                   nullptr,                                   nullptr},
  {"pipe",                 [](std::vector<int>& o) { int p[2]; pipe(p); Owned(o, p[1]); return Owned(o, p[0]); },
                                                   "is a pipe, not a connected socket",       nullptr},
  {"pseudo-terminal",      [](std::vector<int>& o) { int m = Owned(o, posix_openpt(O_RDWR | O_NOCTTY)); grantpt(m); unlockpt(m);
                                                     return Owned(o, open(ptsname(m), O_RDWR | O_NOCTTY)); },
                                                   "is a terminal, not a connected socket",   nullptr},
  {"listening socket",     [](std::vector<int>&) { static LoopbackPair pair; return pair.listener; },
                                                   "is a listening socket, not a connected socket",
                                                   "is a listening socket, not a terminal, a pipe or a connected socket"},
  {"unconnected socket",   [](std::vector<int>& o) { return Owned(o, socket(AF_INET, SOCK_STREAM, 0)); },
                                                   "is a socket that is not connected, not a connected socket",
                                                   "is a socket that is not connected, not a terminal, a pipe or a connected socket"},
  {"UDP socket",           [](std::vector<int>& o) { return Owned(o, socket(AF_INET, SOCK_DGRAM, 0)); },
                                                   "is a datagram socket, not a connected socket",
                                                   "is a datagram socket, not a terminal, a pipe or a connected socket"},
  {"regular file",         [](std::vector<int>& o) { char name[] = "/tmp/vrxapp-fd-XXXXXX"; int fd = mkstemp(name); unlink(name); return Owned(o, fd); },
                                                   "is a regular file, not a connected socket",
                                                   "is a regular file, not a terminal, a pipe or a connected socket"},
  {"directory",            [](std::vector<int>& o) { return Owned(o, open("/", O_RDONLY | O_DIRECTORY)); },
                                                   "is a directory, not a connected socket",
                                                   "is a directory, not a terminal, a pipe or a connected socket"},
  {"/dev/null",            [](std::vector<int>& o) { return Owned(o, open("/dev/null", O_RDWR)); },
                                                   "is a device that is not a terminal, not a connected socket",
                                                   "is a device that is not a terminal, not a terminal, a pipe or a connected socket"},
  {"closed descriptor",    [](std::vector<int>&) { return 1000; },
                                                   "is not open",                             "is not open"},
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
    // A super-server's standard input and output only need to be open.
    expect(DescriptorNeed::Open, fd == 1000 ? "is not open" : nullptr);
    for (int o : owned) close(o);
  }
}

}  // namespace
}  // namespace vrx
