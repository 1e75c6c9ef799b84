// The system's network layer, started before the program looks at a caller's
// connection: Winsock on Windows, which a process starts before its first socket call;
// nothing to start on a POSIX system. It stays started until the process ends, which
// leaves a socket inherited from a board open for the board: only this process's hold
// on it goes.
#pragma once

#include <string>

namespace vrx {

// Starts it, once however often it is called. Throws std::system_error when it cannot
// be started.
void StartNetwork();

// The caller's socket that a Windows board shared with this process by
// WSADuplicateSocketW, whose WSAPROTOCOL_INFOW the board wrote into the file at
// `infoFile` (as the Winsock documentation has a source process hand the structure to
// its target): made into a socket of this process's own and returned as its number.
// The board keeps its own descriptor of the same connection. Throws std::runtime_error
// saying why where the file or the structure cannot be used (on every POSIX system: it
// has no such sharing). Call after StartNetwork.
int TakeSharedSocket(const std::string& infoFile);

}  // namespace vrx
