// A POSIX system's sockets need nothing started, and a board hands its door a socket by
// descriptor, never by Winsock's shared-socket structure.
#include "platform/network.h"

#include <stdexcept>

namespace vrx {

void StartNetwork() {}

int TakeSharedSocket(const std::string& infoFile) {
  throw std::runtime_error(infoFile + ": a socket shared by WSADuplicateSocketW is Windows' own");
}

}  // namespace vrx
