// The console calls every stage draws and reads with. They change the screen model
// only; the device presents the model when the program waits (a key read, a pause,
// the end). Positions count from 1; the text window is rows 1 to 24.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "console/device.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "console/screen.h"

namespace vrx {

// The step of every animation, and the one long hold (the finished title, the whole
// banner text in its window), in pause counts.
inline constexpr long StepPause = 5000;
inline constexpr long HoldPause = 50000;

// A console call given arguments outside the screen or the palette.
class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Console {
 public:
  explicit Console(Device& device) : device_(device) {}

  void Locate(int row, int column);
  int CursorRow() const { return screen_.cursorRow; }
  // 81 right after a character was written in column 80.
  int CursorColumn() const { return screen_.cursorColumn; }

  void SetColor(int foreground);
  void SetColor(int foreground, int background);
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }

  // Writes CP437 text at the cursor in the current colours.
  void Put(std::string_view text);
  void PutLine(std::string_view text = {});
  void PutSpaces(int count);
  void ClearScreen();
  void SetCursorVisible(bool visible) { screen_.cursorVisible = visible; }

  Key PollKey();
  Key WaitKey();
  void Pause(long count);
  // How many keys may wait while a stage runs (none: the device's own bound).
  void SetWaitingKeyLimit(std::optional<std::size_t> limit) { device_.SetWaitingKeyLimit(limit); }
  // Shows the model now, before work that may take a while (the save), so that the
  // screen does not lag behind what the program has done.
  void Present();
  // Presents the final screen and gives the ending back, for a stage the driver
  // returns from: the last one, or the driver itself.
  [[nodiscard]] Ending EndHere(Ending ending);
  // Presents the final screen and unwinds to the driver with the ending, from deep
  // inside a stage.
  [[noreturn]] void EndProgram(Ending ending);

  const Screen& GetScreen() const { return screen_; }

 private:
  void PutCharacter(char c);
  void LineEnd();
  void NextRow();
  void ScrollWindow();

  Device& device_;
  Screen screen_;
  int foreground_ = LightGrey;
  int background_ = Black;
};

}  // namespace vrx
