// FreeBSD's declarations that a build of the freebsd feature set on another system
// (Linux) lacks, with FreeBSD's names and values, so that the branches FreeBSD takes are
// compiled here: st_flags (sys/stat.h) below, FIONWRITE in sys/filio.h beside this file.
// Only for a build that tests them: on Linux the calls fail as an unknown request does,
// and the code falls back.
#pragma once

#include "vrxapp_features.h"

#if VRXAPP_STANDIN_ST_FLAGS
#include "../bsd_file_flags.h"
#endif
