// The connection out: getaddrinfo for the addresses, a non-blocking connect to each in
// turn, one poll until the common deadline.
#include "door/connect_out.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

namespace vrx {

namespace {

using Clock = std::chrono::steady_clock;

bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.front() == '0') return false;
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

std::string Named(const Endpoint& endpoint) {
  bool v6 = endpoint.host.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + endpoint.port;
}

// Waits for a non-blocking connect until the deadline; 0 once connected, else errno.
int FinishConnect(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd out{fd, POLLOUT, 0};
    int ready = poll(&out, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

// 0 once connected, else errno; the socket in `fd` (closed again on failure).
int TryAddress(const addrinfo& address, Clock::time_point deadline, int& fd) {
  fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
              address.ai_protocol);
  if (fd < 0) return errno;
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno == EINPROGRESS ? FinishConnect(fd, deadline) : errno;
  }
  if (error != 0) {
    close(fd);
    fd = -1;
  }
  return error;
}

}  // namespace

std::optional<Endpoint> ParseEndpoint(std::string_view text) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
    if (host.find(':') == std::string_view::npos) return std::nullopt;
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return std::nullopt;  // a bare IPv6 address: where its port starts is not clear
  }
  if (host.empty() || !IsPort(port)) return std::nullopt;
  return Endpoint{std::string(host), std::string(port)};
}

int ConnectOut(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int looked = getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found);
  if (looked != 0) {
    throw ConnectFailed("cannot connect to " + Named(endpoint) + ": " + gai_strerror(looked));
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
  int error = EADDRNOTAVAIL;
  for (const addrinfo* address = found; address; address = address->ai_next) {
    int fd = -1;
    error = TryAddress(*address, deadline, fd);
    if (error == 0) return fd;
    if (error == ETIMEDOUT) break;
  }
  throw ConnectFailed("cannot connect to " + Named(endpoint) + ": " + std::strerror(error));
}

}  // namespace vrx
