// A POSIX system's sockets need nothing started.
#include "platform/network.h"

namespace vrx {

NetworkInUse::NetworkInUse() = default;
NetworkInUse::~NetworkInUse() = default;

}  // namespace vrx
