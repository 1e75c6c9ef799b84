// A connected pair of stream sockets for the tests of what runs on a caller's
// connection: the program's end (near) and the caller's (far), which never blocks. A
// socket pair where the system has one (support/posix/); on Windows two TCP sockets on
// the loopback, as a board's caller is reached there (support/windows/).
#pragma once

#include <string>
#include <string_view>

namespace vrx::testing {

class SocketPair {
 public:
  SocketPair();
  ~SocketPair();
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  int Near() const { return near_; }
  int Far() const { return far_; }

  void MakeNearNonBlocking();
  // Shrinks the near end's send buffer and the far end's receive buffer, so that a far
  // end that does not read stalls the near one soon. (On the loopback TCP's window then
  // opens again only a while after the far end reads, and bounds nothing a test could
  // count on: the tests of what a stall holds are the socket pair's.)
  void Narrow();
  // Everything sent to the far end that has arrived. On the loopback bytes may take a
  // moment to cross, where a socket pair has them at once: there, it is what arrives
  // until the line has been quiet for a moment.
  std::string ReadFar();
  // Whether the far end took all of the bytes.
  bool WriteFar(std::string_view bytes);
  // The far end hangs up: the bytes it was sent and had not read are dropped.
  void CloseFar();
  // The far end hangs up and the near end knows it at once: a write fails now. (A TCP
  // socket takes one more write after a plain close; the reset comes back to it only
  // then.)
  void ResetFar();
  // Whether the near end takes bytes now.
  bool NearWritable() const;

 private:
  int near_ = -1;
  int far_ = -1;
};

}  // namespace vrx::testing
