#include "door/urgent_inline.h"

#include "platform/sockets.h"

namespace vrx {

void UrgentDataInline::Take(int fd) {
  std::optional<bool> before = UrgentDataInStream(fd);
  if (!before) return;  // no socket
  if (!*before && !SetUrgentDataInStream(fd, true)) return;
  fd_ = fd;
  before_ = *before ? 1 : 0;
}

void UrgentDataInline::GiveBack() {
  if (fd_ < 0) return;
  SetUrgentDataInStream(fd_, before_ != 0);
  fd_ = -1;
}

}  // namespace vrx
