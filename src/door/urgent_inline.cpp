#include "door/urgent_inline.h"

#include <sys/socket.h>

namespace vrx {

void UrgentDataInline::Take(int fd) {
  int before = 0;
  socklen_t length = sizeof before;
  if (getsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &before, &length) != 0) return;  // no socket
  int on = 1;
  if (before == 0 && setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) != 0) return;
  fd_ = fd;
  before_ = before;
}

void UrgentDataInline::GiveBack() {
  if (fd_ < 0) return;
  setsockopt(fd_, SOL_SOCKET, SO_OOBINLINE, &before_, sizeof before_);
  fd_ = -1;
}

}  // namespace vrx
