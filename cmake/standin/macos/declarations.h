// macOS's declarations that a build of the macos feature set on another system (Linux)
// lacks, with macOS's names and values (sys/stat.h, fcntl.h, sys/socket.h), so that the
// branches macOS takes are compiled here. Only for a build that tests them: on Linux the
// calls fail as an unknown request does, and the code falls back.
#pragma once

#include "vrxapp_features.h"

#if VRXAPP_STANDIN_ST_FLAGS
#include "../bsd_file_flags.h"
#endif

#if VRXAPP_STANDIN_F_FULLFSYNC
#include <fcntl.h>
// fcntl.h: fsync, and the drive asked to put its cache on the medium.
#define F_FULLFSYNC 51
#endif

#if VRXAPP_STANDIN_SO_NWRITE
#include <sys/socket.h>
// sys/socket.h: the bytes in the socket's send buffer.
#define SO_NWRITE 0x1024
#endif
