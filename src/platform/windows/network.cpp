// Winsock 2.2, started once for the process (as the self-pipe and a connection out start
// it too) and never ended: the process's end closes only its own descriptors of the
// sockets, and a socket the board handed down stays open in the board, connected and as
// the board set it.
#include "platform/network.h"

#include <system_error>

#include "platform/windows/handles.h"

namespace vrx {

void StartNetwork() {
  if (!WinsockStarted()) {
    throw std::system_error(WSASYSNOTREADY, std::system_category(), "cannot start Winsock 2.2");
  }
}

}  // namespace vrx
