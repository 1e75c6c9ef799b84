// What a file's mode says it is, in the platform's words; for the POSIX family's
// sources only.
#pragma once

#include <sys/stat.h>

#include "platform/safe_open.h"

namespace vrx {

inline FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISLNK(mode)) return FileKind::SymbolicLink;
  return FileKind::Other;
}

}  // namespace vrx
