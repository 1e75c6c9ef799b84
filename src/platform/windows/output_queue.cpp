// Windows tells neither a console's nor a socket's unsent bytes: no output queue, and
// the devices pace and drain by what they wrote.
#include "platform/output_queue.h"

namespace vrx {

std::optional<std::size_t> TerminalOutputQueue(int) {
  return std::nullopt;
}

std::optional<std::size_t> ConnectionOutputQueue(int) {
  return std::nullopt;
}

}  // namespace vrx
