// The connection out: the endpoint read, the addresses tried in the platform floor.
#include "door/connect_out.h"

#include <charconv>

#include "platform/sockets.h"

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
  std::string failure;
  int fd = ConnectStream(endpoint.host, endpoint.port, deadline, failure);
  if (fd < 0) throw ConnectFailed("cannot connect to " + Named(endpoint) + ": " + failure);
  return fd;
}

}  // namespace vrx
