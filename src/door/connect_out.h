// A board that shares no socket with its doors (ENiGMA½'s `io: socket`) opens a one-off
// server on the loopback and passes its port: the door connects out to it. The door
// still never listens. The address is a name or an address, IPv4 or IPv6, with the
// port after a colon; an IPv6 address goes in brackets: [::1]:5000.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vrx {

struct Endpoint {
  std::string host;  // a name, or an address without brackets
  std::string port;  // 1 to 65535, in digits
};

// HOST:PORT or [ADDRESS]:PORT; none when it is neither (no port, a port out of range, a
// bare IPv6 address, an empty host).
std::optional<Endpoint> ParseEndpoint(std::string_view text);

// How long the connection may take, every address of the name tried included.
inline constexpr std::chrono::seconds ConnectTimeout{10};

struct ConnectFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Connects to each address the host has in turn until one answers, within `timeout`
// in all. Returns the connected socket (close-on-exec). Throws ConnectFailed with a
// line naming the endpoint and the reason.
int ConnectOut(const Endpoint& endpoint, std::chrono::milliseconds timeout = ConnectTimeout);

}  // namespace vrx
