// The system's network layer, started before the program looks at a caller's
// connection: Winsock on Windows, which a process starts before its first socket call;
// nothing to start on a POSIX system. It stays started until the process ends, which
// leaves a socket inherited from a board open for the board: only this process's hold
// on it goes.
#pragma once

namespace vrx {

// Starts it, once however often it is called. Throws std::system_error when it cannot
// be started.
void StartNetwork();

}  // namespace vrx
