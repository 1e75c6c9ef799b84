// The address --connect takes, and the connection out: to a name, refused, and one that
// no one answers within the time given.
#include "door/connect_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace vrx {
namespace {

using namespace std::chrono_literals;

TEST(ParseEndpoint, NamesAddressesAndPorts) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    const char* port;
  };
  // clang-format off
  for (const Case& c : {
      Case{"127.0.0.1:5000",    "127.0.0.1",  "5000"},
      Case{"localhost:1",       "localhost",  "1"},
      Case{"bbs.example:65535", "bbs.example","65535"},
      Case{"[::1]:2323",        "::1",        "2323"},
      Case{"[fe80::1%lo]:23",   "fe80::1%lo", "23"},
      Case{"::1:2323",          nullptr,      nullptr},  // a bare IPv6 address
      Case{"[127.0.0.1]:23",    nullptr,      nullptr},  // brackets only for IPv6
      Case{"[::1]2323",         nullptr,      nullptr},
      Case{"localhost",         nullptr,      nullptr},
      Case{":5000",             nullptr,      nullptr},
      Case{"localhost:",        nullptr,      nullptr},
      Case{"localhost:0",       nullptr,      nullptr},
      Case{"localhost:65536",   nullptr,      nullptr},
      Case{"localhost:080",     nullptr,      nullptr},
      Case{"localhost:+80",     nullptr,      nullptr},
      Case{"localhost:telnet",  nullptr,      nullptr},
  }) {
    // clang-format on
    std::optional<Endpoint> endpoint = ParseEndpoint(c.text);
    if (!c.host) {
      EXPECT_FALSE(endpoint) << c.text;
      continue;
    }
    ASSERT_TRUE(endpoint) << c.text;
    EXPECT_EQ(endpoint->host, c.host) << c.text;
    EXPECT_EQ(endpoint->port, c.port) << c.text;
  }
}

// A listener on 127.0.0.1 at a port of the kernel's choice, with room for `backlog`
// connections not yet accepted.
int Listen(int backlog, std::string& port) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), length);
  listen(listener, backlog);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = std::to_string(ntohs(address.sin_port));
  return listener;
}

TEST(ConnectOut, ReachesANameAndIsRefusedWhereNoOneListens) {
  std::string port;
  int listener = Listen(1, port);
  int fd = ConnectOut({"localhost", port});  // ::1 first where it has one, then 127.0.0.1
  EXPECT_GE(fd, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the door's socket would leak into children";
  close(fd);
  close(listener);
  try {
    ConnectOut({"127.0.0.1", port});
    FAIL() << "connected where no one listens";
  } catch (const ConnectFailed& failed) {
    EXPECT_EQ(std::string(failed.what()),
              "cannot connect to 127.0.0.1:" + port + ": Connection refused");
  }
}

// A server whose queue is full answers no new connection: the kernel drops its SYNs, so
// the connection waits until the time given runs out.
TEST(ConnectOut, GivesUpWhenNoOneAnswersInTime) {
  std::string port;
  int listener = Listen(0, port);
  std::vector<int> queued;
  // Fill the queue; the connection after it hangs.
  for (int i = 0; i < 4; ++i) {
    try {
      queued.push_back(ConnectOut({"127.0.0.1", port}, 200ms));
    } catch (const ConnectFailed& failed) {
      EXPECT_NE(std::string(failed.what()).find("timed out"), std::string::npos) << failed.what();
      break;
    }
  }
  EXPECT_LT(queued.size(), 4u) << "every connection was taken: the queue never filled";
  for (int fd : queued) close(fd);
  close(listener);
}

}  // namespace
}  // namespace vrx
