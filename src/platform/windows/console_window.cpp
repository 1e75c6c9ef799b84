// The Windows console: WriteConsoleOutputW for the cells, the cursor by
// SetConsoleCursorPosition and SetConsoleCursorInfo, keys by ReadConsoleInputW, and
// the waits by WaitForMultipleObjects on the console input and the event the control
// handler sets.
#include "platform/console_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace vrx {

namespace {

HANDLE endingEvent = nullptr;  // set by the control handler
HANDLE doneEvent = nullptr;    // set once the console is put back
std::atomic<int> endingKind{static_cast<int>(ConsoleEnding::None)};

// Windows ends the process once the handler returns from a close, log-off or
// shut-down (or after some five seconds): it waits for the program to put the console
// back and leave its files whole first.
BOOL WINAPI OnControl(DWORD type) {
  ConsoleEnding ending = ConsoleEnding::None;
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ending = ConsoleEnding::Break;
      break;
    case CTRL_CLOSE_EVENT:
      ending = ConsoleEnding::Closed;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ending = ConsoleEnding::Shutdown;
      break;
    default:
      return FALSE;
  }
  int none = static_cast<int>(ConsoleEnding::None);
  endingKind.compare_exchange_strong(none, static_cast<int>(ending));
  SetEvent(endingEvent);
  if (ending != ConsoleEnding::Break) WaitForSingleObject(doneEvent, 4500);
  return TRUE;
}

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

class WindowsConsole : public ConsoleWindow {
 public:
  WindowsConsole() {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(input_, &inputMode_)) Fail("the console's input");
    if (!GetConsoleMode(output_, &outputMode_)) Fail("the console's output");
    if (!GetConsoleScreenBufferInfo(output_, &before_)) Fail("the console's output");
    GetConsoleCursorInfo(output_, &cursorBefore_);
    if (!endingEvent) endingEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!doneEvent) doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!endingEvent || !doneEvent) Fail("an event");
    SetConsoleCtrlHandler(OnControl, TRUE);
    // Ctrl+C as a key, no line editing or echo, window size changes reported.
    DWORD mode =
        (inputMode_ & ~DWORD{ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                             ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE}) |
        ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    if (!SetConsoleMode(input_, mode)) Fail("the console's input");
    restored_ = false;
  }
  ~WindowsConsole() override { Restore(); }

  void Write(int row, int column, int rows, int columns,
             const std::vector<ConsoleCell>& cells) override {
    std::vector<CHAR_INFO> out(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      out[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].glyph);
      out[i].Attributes = cells[i].attribute;
    }
    SMALL_RECT window = Window();
    SMALL_RECT target{static_cast<SHORT>(window.Left + column - 1),
                      static_cast<SHORT>(window.Top + row - 1),
                      static_cast<SHORT>(window.Left + column - 1 + columns - 1),
                      static_cast<SHORT>(window.Top + row - 1 + rows - 1)};
    WriteConsoleOutputW(output_, out.data(),
                        COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                        &target);
  }

  void SetCursor(int row, int column, bool visible) override {
    SMALL_RECT window = Window();
    CONSOLE_CURSOR_INFO info = cursorBefore_;
    info.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(output_, &info);
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(window.Left + column - 1),
                                            static_cast<SHORT>(window.Top + row - 1)});
  }

  ConsoleSize Size() override {
    SMALL_RECT window = Window();
    return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
  }

  ConsoleInput Wait(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    ConsoleInput input;
    for (;;) {
      DWORD timeout = INFINITE;
      if (deadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline -
                                                                 std::chrono::steady_clock::now());
        timeout = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
      }
      HANDLE handles[2] = {endingEvent, input_};
      DWORD woken = WaitForMultipleObjects(2, handles, FALSE, timeout);
      if (woken == WAIT_TIMEOUT) return input;
      if (woken == WAIT_FAILED) Fail("waiting for the console");
      if (woken == WAIT_OBJECT_0) {
        input.ending = static_cast<ConsoleEnding>(endingKind.load());
        return input;
      }
      ReadWaiting(input);
      if (!input.keys.empty() || input.resized) return input;
    }
  }

  void Restore() override {
    if (restored_) return;
    restored_ = true;
    SetConsoleMode(input_, inputMode_);
    SetConsoleMode(output_, outputMode_);
    SetConsoleCursorInfo(output_, &cursorBefore_);
    SetConsoleTextAttribute(output_, before_.wAttributes);
  }

 private:
  SMALL_RECT Window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return before_.srWindow;
    return info.srWindow;
  }

  void ReadWaiting(ConsoleInput& input) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return;
    std::vector<INPUT_RECORD> records(count);
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, records.data(), count, &read)) Fail("reading the console");
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) input.resized = true;
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      ConsoleKey reported{key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                          static_cast<std::uint32_t>(key.dwControlKeyState)};
      for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) {
        input.keys.push_back(reported);
      }
    }
  }

  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  DWORD inputMode_ = 0;
  DWORD outputMode_ = 0;
  CONSOLE_SCREEN_BUFFER_INFO before_{};
  CONSOLE_CURSOR_INFO cursorBefore_{};
  bool restored_ = true;
};

}  // namespace

std::unique_ptr<ConsoleWindow> OpenConsoleWindow() {
  return std::make_unique<WindowsConsole>();
}

void ConsoleEndingDone() {
  if (doneEvent) SetEvent(doneEvent);
}

}  // namespace vrx
