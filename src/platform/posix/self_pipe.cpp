// The self-pipe by pipe2 where there is one; else pipe, then each end's flags by fcntl
// (no other thread runs here yet, so nothing can exec between the two).
#include "platform/self_pipe.h"

#include "vrxapp_features.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vrx {

bool MakeSelfPipe(PipeEnds& ends) {
  int fds[2];
#if VRXAPP_HAVE_PIPE2
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
#else
  if (pipe(fds) != 0) return false;
  for (int fd : fds) {
    int status = fcntl(fd, F_GETFL);
    int descriptor = fcntl(fd, F_GETFD);
    if (status < 0 || descriptor < 0 || fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0 ||
        fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) != 0) {
      int error = errno;
      close(fds[0]);
      close(fds[1]);
      errno = error;
      return false;
    }
  }
#endif
  ends.read = fds[0];
  ends.write = fds[1];
  return true;
}

}  // namespace vrx
