// FreeBSD's sys/filio.h, as far as the build takes it, for a build of the freebsd
// feature set on a system that has none (see ../declarations.h).
#pragma once

#include <sys/ioctl.h>

// The bytes of a descriptor's send queue not sent yet.
#define FIONWRITE _IOR('f', 119, int)
