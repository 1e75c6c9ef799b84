// Telnet's Synch (PuTTY sends it for its "Synch" command): IAC goes as ordinary data and
// the Data Mark after it as TCP urgent data. A socket that keeps urgent data apart holds
// the Data Mark back, so that IAC takes the next key for a command and that key is lost.
// With SO_OOBINLINE the Data Mark stays in the stream where it was sent, and the telnet
// layer drops the pair. The socket's setting is given back as it was found.
#pragma once

namespace vrx {

class UrgentDataInline {
 public:
  // Turns SO_OOBINLINE on where fd is a socket, noting what it was.
  void Take(int fd);
  // Puts it back as it was; safe to call twice.
  void GiveBack();

 private:
  int fd_ = -1;
  int before_ = 0;
};

}  // namespace vrx
