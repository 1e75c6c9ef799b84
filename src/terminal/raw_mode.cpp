// The terminal among a connection's descriptors.
#include "terminal/raw_mode.h"

#include "platform/terminal_settings.h"

namespace vrx {

std::optional<int> TerminalOf(int input, int output) {
  if (IsTerminal(input)) return input;
  if (IsTerminal(output)) return output;
  return std::nullopt;
}

}  // namespace vrx
