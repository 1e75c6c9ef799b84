// What the sysop's record of a call needs of the system: which file a descriptor is,
// a record file opened for appending, and the system's own log.
#pragma once

#include <optional>
#include <string>

#include "platform/safe_open.h"

namespace vrx {

// The file a descriptor stands for: equal for two descriptors of one file.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long file = 0;
  bool operator==(const FileIdentity&) const = default;
};
// None when the descriptor cannot be looked at.
std::optional<FileIdentity> IdentityOf(int fd);

// A record file opened for appending, or why it could not be.
struct AppendingFile {
  int fd = -1;
  int error = 0;  // errno of the open, where it failed
  // What stands at the path, where that is no regular file (a link, which is never
  // followed, a FIFO, a device, a directory); the file is not opened then.
  std::optional<FileKind> kind;
};

// Opens (creating it, for the owner alone) a file that every line is appended to at its
// end, one write a line, so that the lines of programs appending to it at once never
// mix; closed on exec and never one of the standard descriptors (a closed one would
// give its number). Only a regular file is opened, never through a link at the path,
// and the open never waits (a FIFO without a reader, a device).
AppendingFile OpenAppendingFile(const std::string& path);

// The system's log, for a program named `name`: opened, written a line at a time
// (`important` for what its reader should look at), closed.
void OpenSystemLog(const char* name);
void WriteSystemLog(bool important, const std::string& line);
void CloseSystemLog();
// Whether anything takes the system log's lines (a POSIX system's syslog socket is there;
// a container often has none, and the lines would be lost without a word).
bool SystemLogListening();

}  // namespace vrx
