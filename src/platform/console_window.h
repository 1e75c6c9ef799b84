// A console window whose cells are the PC's own (a character and an attribute byte of
// the 16 PC colours), as the Windows console keeps them: rectangles of cells written
// in place, the cursor set by position, keys read as the console reports them, and
// the window's size. The key reports carry the console's virtual-key codes and
// control-key state, with the values Windows gives them, so that the mapping to the
// PC's keys can be tested anywhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vrx {

struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint8_t attribute = 0x07;  // background << 4 | foreground
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// A key pressed, as the console reports it (key releases are not reported).
struct ConsoleKey {
  std::uint16_t virtualKey = 0;
  char16_t character = 0;     // 0 where the key types none (Esc under some consoles too)
  std::uint32_t control = 0;  // ConsoleControl bits
};

// The control-key state bits, as Windows numbers them.
enum ConsoleControl : std::uint32_t {
  RightAltPressed = 0x0001,
  LeftAltPressed = 0x0002,
  RightCtrlPressed = 0x0004,
  LeftCtrlPressed = 0x0008,
  ShiftPressed = 0x0010,
};

// The virtual-key codes the PC's keys are read by, as Windows numbers them.
enum VirtualKey : std::uint16_t {
  VkBack = 0x08,
  VkTab = 0x09,
  VkReturn = 0x0D,
  VkShift = 0x10,
  VkControl = 0x11,
  VkMenu = 0x12,  // Alt
  VkEscape = 0x1B,
  VkPrior = 0x21,
  VkNext = 0x22,
  VkEnd = 0x23,
  VkHome = 0x24,
  VkLeft = 0x25,
  VkUp = 0x26,
  VkRight = 0x27,
  VkDown = 0x28,
  VkInsert = 0x2D,
  VkDelete = 0x2E,
  VkF1 = 0x70,
  VkF12 = 0x7B,
};

struct ConsoleSize {
  int columns = 0;
  int rows = 0;
};

// Why the console asks the program to end: what a signal would say elsewhere.
enum class ConsoleEnding {
  None,
  Break,     // Ctrl+Break
  Closed,    // the window was closed
  Shutdown,  // log-off or shut-down
};

// What came while waiting.
struct ConsoleInput {
  std::vector<ConsoleKey> keys;
  bool resized = false;
  ConsoleEnding ending = ConsoleEnding::None;
};

class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;
  // Writes `cells` (row by row, `columns` to a row) with its top-left cell at
  // (row, column), counted from 1.
  virtual void Write(int row, int column, int rows, int columns,
                     const std::vector<ConsoleCell>& cells) = 0;
  virtual void SetCursor(int row, int column, bool visible) = 0;
  // The visible window, in cells.
  virtual ConsoleSize Size() = 0;
  // Waits for input or an ending until `deadline` (none: as long as it takes), without
  // using the processor meanwhile, and returns what came; nothing when the deadline passed.
  virtual ConsoleInput Wait(std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
  // Puts the cursor at column 1 of the window's row `row` (counted from 1) in the
  // console's colours before, where the next line written starts; a row past the
  // window's last scrolls it by a line, as a line end on the last row does.
  virtual void Park(int row) = 0;
  // The console's modes, cursor shape and colours as they were before (the cursor stays
  // where it is); further calls do nothing.
  virtual void Restore() = 0;
};

// The console cannot show the screens as they are (its glyphs are too wide), and the
// user must change a setting first; what() says which, in one line.
struct ConsoleCannotShowScreens : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The console the program was started in, its input with processed input off (Ctrl+C
// is a key) and the control handler in place for Ctrl+Break, the window's closing,
// log-off and shut-down; in code page 437 for the run where its own code page would
// draw the box and block characters two cells wide. Throws std::system_error where
// there is no console, ConsoleCannotShowScreens where the glyphs cannot be fitted.
std::unique_ptr<ConsoleWindow> OpenConsoleWindow();

// The run has ended with `status` and the console is put back. After a close, log-off
// or shut-down the control handler waits for this, up to the time Windows allows, and
// then ends the process with that status.
void ConsoleEndingDone(int status);

}  // namespace vrx
