// Bytes in and out of a terminal or a caller's connection, their blocking mode, and what
// the family calls the numbers they are passed by. Reads and writes never wait on a
// non-blocking descriptor; each answers as the system call does: the count, or -1
// with errno (EAGAIN: not now; EINTR: cut short by a signal).
#pragma once

#include <cstddef>
#include <optional>

namespace vrx {

// The standard descriptors, as every family numbers them.
inline constexpr int StandardInput = 0;
inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

long ReadSome(int fd, char* bytes, std::size_t size);

// A write to the terminal or the connection. On a socket a peer that has gone fails
// it with EPIPE and raises no SIGPIPE (where the system can say so per call; the
// program ignores SIGPIPE besides). `socket` starts true and turns false once fd is
// found to be no socket, so that later writes go the plain way at once.
long WriteSome(int fd, const char* bytes, std::size_t size, bool& socket);

// What the family calls the numbers a connection is passed by, as a refusal names one:
// "descriptor"; on Windows "handle".
const char* DescriptorWord();

// Closes fd; async-signal-safe.
void CloseDescriptor(int fd);

// Whether fd is an open descriptor.
bool IsOpenDescriptor(int fd);

// Makes fd non-blocking (or blocking again); returns whether it was non-blocking
// before, none on an error.
std::optional<bool> SetNonBlocking(int fd, bool nonBlocking);

// Waits up to `milliseconds` for fd to take bytes; async-signal-safe (the restore on a
// dying signal uses it). False when the time ran out or the wait failed.
bool WaitWritableWithin(int fd, int milliseconds);

}  // namespace vrx
