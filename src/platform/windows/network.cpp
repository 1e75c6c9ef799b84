// Winsock 2.2, started once for the process (as the self-pipe and a connection out start
// it too) and never ended: the process's end closes only its own descriptors of the
// sockets, and a socket the board handed down stays open in the board, connected and as
// the board set it. A socket the board shared by WSADuplicateSocketW is made by WSASocketW
// from the structure the board wrote (FROM_PROTOCOL_INFO): a socket this process's
// Winsock knows as its own, which send takes (wine's, too, unlike an inherited one).
#include "platform/network.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/safe_open.h"
#include "platform/windows/handles.h"

namespace vrx {

void StartNetwork() {
  if (!WinsockStarted()) {
    throw std::system_error(WSASYSNOTREADY, std::system_category(), "cannot start Winsock 2.2");
  }
}

namespace {

[[noreturn]] void Refuse(const std::string& infoFile, const std::string& why) {
  throw std::runtime_error(infoFile + ": " + why);
}

}  // namespace

int TakeSharedSocket(const std::string& infoFile) {
  RegularFileRead read = ReadRegularFile(infoFile, sizeof(WSAPROTOCOL_INFOW));
  if (read.error != 0) throw std::system_error(read.error, std::generic_category(), infoFile);
  if (read.kind != FileKind::Regular) Refuse(infoFile, "not a regular file");
  if (read.text.size() != sizeof(WSAPROTOCOL_INFOW)) {
    Refuse(infoFile, "holds " + std::to_string(read.text.size()) + " bytes, not the " +
                         std::to_string(sizeof(WSAPROTOCOL_INFOW)) +
                         " of the WSAPROTOCOL_INFOW that WSADuplicateSocketW gives");
  }
  WSAPROTOCOL_INFOW info;
  std::memcpy(&info, read.text.data(), sizeof info);
  // Overlapped as socket() makes one; never inherited by a program started from here.
  SOCKET shared = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                             WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (shared == INVALID_SOCKET) {
    int error = WSAGetLastError();
    Refuse(infoFile, "WSASocketW cannot make the shared socket (Winsock error " +
                         std::to_string(error) +
                         "): the board must share it with this process, and only once");
  }
  return FdOf(reinterpret_cast<HANDLE>(shared));
}

}  // namespace vrx
