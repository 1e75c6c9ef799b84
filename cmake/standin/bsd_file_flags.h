// The file flags of the BSDs and macOS (st_flags in struct stat, chflags(2)), for a build
// on a system whose struct stat has none. `struct stat` and stat() are taken to a stat of
// the same layout with st_flags added, which stat() leaves 0: no file has a flag here.
#pragma once

#include <sys/stat.h>

namespace vrx_standin {

struct stat : ::stat {
  unsigned int st_flags = 0;
};

inline int stat(const char* path, struct stat* status) {
  return ::stat(path, status);
}

}  // namespace vrx_standin

#define stat vrx_standin::stat

// sys/stat.h: the owner's and the system's append-only flags.
#define UF_APPEND 0x00000004
#define SF_APPEND 0x00040000
