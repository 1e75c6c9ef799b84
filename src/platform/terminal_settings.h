// The console's settings: a terminal's line discipline saved, made raw and put back,
// its window size, and whether the program's job holds it. The settings are kept in
// fixed storage, so that a signal handler can put them back without allocating.
#pragma once

#include <cstddef>
#include <optional>

namespace vrx {

class TerminalSettings {
 public:
  TerminalSettings() = default;

  // The same settings as raw input and output: bytes in as they are typed, no echo, no
  // line editing, no signal characters (they come through as keys), 8 bits, nothing
  // added on output.
  TerminalSettings Raw() const;
  // The character the terminal's owner erases with (its Backspace).
  char EraseCharacter() const;
  // The character that raises one of the terminal's signals; none where it is off.
  enum class SignalKey { Interrupt, Quit, Suspend };
  std::optional<char> SignalCharacter(SignalKey which) const;
  // Equal as far as the terminal's behaviour goes.
  bool SameAs(const TerminalSettings& other) const;

  // The system's own record; only the platform's implementation looks inside.
  alignas(std::max_align_t) unsigned char storage[128] = {};
};

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);
// The terminal's settings; none when it is no terminal or cannot tell.
std::optional<TerminalSettings> ReadTerminalSettings(int fd);
// Sets them at once; false with errno (EINTR included) when they were not set.
// Async-signal-safe.
bool ApplyTerminalSettings(int fd, const TerminalSettings& settings);

struct WindowSize {
  int rows = 0;
  int columns = 0;
};
// The window's size; none when the terminal does not tell or says 0.
std::optional<WindowSize> ReadWindowSize(int fd);

// Throws away what was written to the terminal and not yet sent.
void DiscardTerminalOutput(int fd);

// Whether the program's process group is the terminal's foreground job; true for a
// terminal that is not the controlling one (it has no foreground to wait for).
bool InForeground(int fd);

// A write-only, non-blocking descriptor of its own for the terminal at fd, opened by
// its name, so that making it non-blocking changes nothing for the program's parent;
// -1 when the terminal has no name or cannot be opened.
int OpenOwnTerminalWriter(int fd);

}  // namespace vrx
