// Reading a small file named from outside (a drop file) safely: it is opened without
// waiting and without becoming the controlling terminal, and only a regular file is
// read, so that a FIFO or a device at the name is refused instead of blocking for ever
// (for a writer, for a carrier).
#pragma once

#include <cstddef>
#include <string>

namespace vrx {

// What a name holds when it is no regular file.
enum class FileKind {
  Regular,
  Fifo,
  CharacterDevice,
  BlockDevice,
  Directory,
  Socket,
  SymbolicLink,  // where a link is not followed
  Other,
};

// The kind as a refusal names it: "a FIFO", "a directory"...
inline const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Fifo:
      return "a FIFO";
    case FileKind::CharacterDevice:
      return "a character device";
    case FileKind::BlockDevice:
      return "a block device";
    case FileKind::Directory:
      return "a directory";
    case FileKind::Socket:
      return "a socket";
    case FileKind::SymbolicLink:
      return "a symbolic link";
    case FileKind::Regular:
      return "a regular file";
    case FileKind::Other:
      break;
  }
  return "not a file";
}

struct RegularFileRead {
  int error = 0;                      // errno of the open, the status or a read; 0
  FileKind kind = FileKind::Regular;  // read only when Regular
  std::string text;                   // the start of the file: at most limit + 1 bytes
};

// Reads the file at `path`, stopping once more than `limit` bytes are in (so that a
// file too large is seen as such, unread).
RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit);

}  // namespace vrx
