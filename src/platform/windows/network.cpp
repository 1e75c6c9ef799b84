// Winsock 2.2, started by WSAStartup and ended by WSACleanup, which closes only this
// process's descriptors of the sockets it still holds: a socket the board handed down
// stays open in the board, connected and as the board set it.
#include "platform/network.h"

#include <winsock2.h>

#include <system_error>

namespace vrx {

void StartNetwork() {
  WSADATA data;
  if (int error = WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
    throw std::system_error(error, std::system_category(), "cannot start Winsock 2.2");
  }
}

void EndNetwork() {
  WSACleanup();
}

}  // namespace vrx
