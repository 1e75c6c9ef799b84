// A POSIX system's sockets need nothing started.
#include "platform/network.h"

namespace vrx {

void StartNetwork() {}

}  // namespace vrx
