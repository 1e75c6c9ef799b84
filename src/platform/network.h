// The system's network layer, held for as long as the program may use a caller's
// connection: Winsock on Windows, which a process starts before its first socket call
// and ends after its last; nothing to start on a POSIX system. Ending it leaves a
// socket inherited from a board open for the board: only this process's hold on it goes.
#pragma once

namespace vrx {

// Throws std::system_error when the network layer cannot be started.
void StartNetwork();
// After the last use of a socket; only once StartNetwork succeeded.
void EndNetwork();

}  // namespace vrx
