// The console rules: the deferred wrap behind column 80, the fit rule that moves a
// text to the next row, and the scroll of rows 1 to 24 at a line end on row 24.
#include "console/console.h"

#include <string>

namespace vrx {

namespace {

// A call a stage should never make: "Locate(30, 1) lies outside the text window".
[[noreturn]] void RefuseCall(const char* call, int first, int second, const char* why) {
  throw ConsoleError(std::string(call) + "(" + std::to_string(first) + ", " +
                     std::to_string(second) + ") " + why);
}

}  // namespace

void Console::Locate(int row, int column) {
  if (row < 1 || row > WindowRows || column < 1 || column > ScreenColumns) {
    RefuseCall("Locate", row, column, "lies outside the text window");
  }
  screen_.cursorRow = row;
  screen_.cursorColumn = column;
}

void Console::SetColor(int foreground) {
  SetColor(foreground, background_);
}

void Console::SetColor(int foreground, int background) {
  if (foreground < 0 || foreground >= ForegroundCount || background < 0 ||
      background >= BackgroundCount) {
    RefuseCall("SetColor", foreground, background, "is not a colour pair of the palette");
  }
  foreground_ = foreground;
  background_ = background;
}

void Console::Put(std::string_view text) {
  int room = ScreenColumns - screen_.cursorColumn + 1;
  if (screen_.cursorColumn != 1 && static_cast<int>(text.size()) > room) NextRow();
  for (char c : text) PutCharacter(c);
}

void Console::PutLine(std::string_view text) {
  Put(text);
  LineEnd();
}

void Console::PutSpaces(int count) {
  for (int i = 0; i < count; ++i) PutCharacter(' ');
}

void Console::ClearScreen() {
  Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) screen_.At(row, column) = blank;
  }
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
}

// Keys typed ahead are all taken before the screen is shown again: a burst of keys
// costs one frame, the one that shows where they led.
Key Console::PollKey() {
  if (!device_.KeyWaiting()) device_.Present(screen_);
  return device_.PollKey();
}

Key Console::WaitKey() {
  if (!device_.KeyWaiting()) device_.Present(screen_);
  return device_.WaitKey();
}

void Console::Present() {
  device_.Present(screen_);
}

void Console::Pause(long count) {
  device_.Present(screen_);
  device_.Pause(count);
}

Ending Console::EndHere(Ending ending) {
  device_.Present(screen_);
  return ending;
}

void Console::EndProgram(Ending ending) {
  throw ProgramEnd{EndHere(ending)};
}

void Console::PutCharacter(char c) {
  if (screen_.cursorColumn == ColumnBehindRow) NextRow();
  screen_.At(screen_.cursorRow, screen_.cursorColumn) =
      Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(foreground_),
           static_cast<std::uint8_t>(background_)};
  ++screen_.cursorColumn;
}

// A line end behind column 80 only completes the wrap that the last character began.
void Console::LineEnd() {
  NextRow();
}

void Console::NextRow() {
  screen_.cursorColumn = 1;
  if (screen_.cursorRow == WindowRows) {
    ScrollWindow();
  } else {
    ++screen_.cursorRow;
  }
}

void Console::ScrollWindow() {
  for (int row = 1; row < WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      screen_.At(row, column) = screen_.At(row + 1, column);
    }
  }
  Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  for (int column = 1; column <= ScreenColumns; ++column) screen_.At(WindowRows, column) = blank;
}

}  // namespace vrx
