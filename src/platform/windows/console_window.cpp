// The Windows console: WriteConsoleOutputW for the cells, the cursor by
// SetConsoleCursorPosition and SetConsoleCursorInfo, keys by ReadConsoleInputW, and
// the waits by WaitForMultipleObjects on the console input and the event the control
// handler sets (console_control.h), the window's rectangle compared at each; the code
// page fitted to the glyphs for the run (console_glyphs.h).
#include "platform/console_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

#include "platform/crash_cleanup.h"
#include "platform/signal_numbers.h"
#include "platform/windows/console_control.h"
#include "platform/windows/console_glyphs.h"

namespace vrx {

namespace {

// How long a close, log-off or shut-down leaves the main thread to end the run and put
// the console back (console_control.h).
constexpr DWORD EndingGraceMilliseconds = 4500;

HANDLE endingEvent = nullptr;  // set by the control handler
HANDLE doneEvent = nullptr;    // set once the console is put back
std::atomic<int> endingKind{static_cast<int>(ConsoleEnding::None)};
std::atomic<unsigned> doneStatus{0};
std::atomic<ConsoleWindow*> openWindow{nullptr};  // for the handler's last resort

bool MakeEvents() {
  static const bool made = [] {
    endingEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return endingEvent != nullptr && doneEvent != nullptr;
  }();
  return made;
}

ConsoleEnding EndingOf(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return ConsoleEnding::Break;
    case CTRL_CLOSE_EVENT:
      return ConsoleEnding::Closed;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return ConsoleEnding::Shutdown;
    default:
      return ConsoleEnding::None;
  }
}

// The status of an ending the run did not get to end itself.
unsigned StatusOf(ConsoleEnding ending) {
  switch (ending) {
    case ConsoleEnding::Break:
      return 128 + InterruptSignal;
    case ConsoleEnding::Closed:
      return 128 + HangUpSignal;
    default:
      return 128 + TerminateSignal;
  }
}

BOOL WINAPI OnControl(DWORD type) {
  return TakeConsoleControl(type, EndingGraceMilliseconds, EndProcessNow) ? TRUE : FALSE;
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
    known_ = before_.srWindow;
    GetConsoleCursorInfo(output_, &cursorBefore_);
    if (!MakeEvents()) Fail("an event");
    GlyphFit fit = FitGlyphs(SystemGlyphCalls());
    if (!fit.fits) {
      unsigned codePage = GetConsoleOutputCP();
      throw ConsoleCannotShowScreens(
          "this console draws the screens' box and block characters two cells wide (code "
          "page " +
          std::to_string(codePage) +
          " and its font), which would break the screens: type chcp 437 and choose a font "
          "such as Consolas, or start vrxapp.exe in Windows Terminal");
    }
    codePageBefore_ = fit.codePageBefore;
    openWindow = this;
    SetConsoleCtrlHandler(OnControl, TRUE);
    // Ctrl+C as a key, no line editing or echo, window size changes reported.
    DWORD mode =
        (inputMode_ & ~DWORD{ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                             ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE}) |
        ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    if (!SetConsoleMode(input_, mode)) Fail("the console's input");
    restored_ = false;
  }
  ~WindowsConsole() override {
    Restore();
    ConsoleWindow* self = this;
    openWindow.compare_exchange_strong(self, nullptr);
  }

  void Write(int row, int column, int rows, int columns,
             const std::vector<ConsoleCell>& cells) override {
    std::vector<CHAR_INFO> out(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      out[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].glyph);
      out[i].Attributes = cells[i].attribute;
    }
    SMALL_RECT window = Window();
    ClearFrameLeftBehind(window);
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
    known_ = window;
    return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
  }

  ConsoleInput Wait(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    ConsoleInput input;
    for (;;) {
      // The classic console sends no event where only its window changes (a window made
      // shorter, or scrolled, while the buffer keeps its size): the window's rectangle is
      // compared at every wait and after every event, focus and menu events too.
      if (WindowChanged()) {
        input.resized = true;
        return input;
      }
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
      if (WindowChanged()) input.resized = true;
      if (!input.keys.empty() || input.resized) return input;
    }
  }

  void Park(int row) override {
    SetConsoleTextAttribute(output_, before_.wAttributes);
    SMALL_RECT window = Window();
    const int rows = window.Bottom - window.Top + 1;
    if (row <= rows) {
      SetConsoleCursorPosition(output_,
                               COORD{window.Left, static_cast<SHORT>(window.Top + row - 1)});
      return;
    }
    // A line end on the last row moves the window (or the buffer's lines) on by one.
    SetConsoleCursorPosition(output_, COORD{window.Left, window.Bottom});
    SetConsoleMode(output_, outputMode_ | ENABLE_PROCESSED_OUTPUT);
    DWORD written = 0;
    WriteConsoleW(output_, L"\n", 1, &written, nullptr);
    SetConsoleMode(output_, outputMode_);
  }

  // Also the control handler's, from its own thread, should the run not end in time.
  void Restore() override {
    if (restored_.exchange(true)) return;
    SetConsoleMode(input_, inputMode_);
    SetConsoleMode(output_, outputMode_);
    SetConsoleCursorInfo(output_, &cursorBefore_);
    SetConsoleTextAttribute(output_, before_.wAttributes);
    if (codePageBefore_ != 0) SetConsoleOutputCP(codePageBefore_);
  }

 private:
  SMALL_RECT Window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return before_.srWindow;
    return info.srWindow;
  }

  static bool Same(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  }

  // Since the size was last read.
  bool WindowChanged() { return !Same(Window(), known_); }

  // The window has moved in the buffer (scrolled, or made shorter at its bottom) since the
  // last frame: the frame drawn where it stood is blanked in the colours before, so that
  // no old frame stays in the scroll-back; the new window gets a whole frame.
  void ClearFrameLeftBehind(const SMALL_RECT& window) {
    if (drawnValid_ && (drawn_.Left != window.Left || drawn_.Top != window.Top)) {
      for (SHORT row = drawn_.Top; row <= drawn_.Bottom; ++row) {
        if (row >= window.Top && row <= window.Bottom) continue;
        const COORD start{drawn_.Left, row};
        const DWORD width = static_cast<DWORD>(drawn_.Right - drawn_.Left + 1);
        DWORD done = 0;
        FillConsoleOutputCharacterW(output_, L' ', width, start, &done);
        FillConsoleOutputAttribute(output_, before_.wAttributes, width, start, &done);
      }
    }
    drawn_ = window;
    drawnValid_ = true;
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
  SMALL_RECT known_{};  // the window as the device last read its size
  SMALL_RECT drawn_{};  // the window the last frame was drawn in
  bool drawnValid_ = false;
  unsigned codePageBefore_ = 0;  // set for the run where the glyphs needed code page 437
  std::atomic<bool> restored_{true};
};

}  // namespace

std::unique_ptr<ConsoleWindow> OpenConsoleWindow() {
  return std::make_unique<WindowsConsole>();
}

bool TakeConsoleControl(unsigned long type, unsigned long graceMilliseconds, EndProcess end) {
  ConsoleEnding ending = EndingOf(type);
  if (ending == ConsoleEnding::None || !MakeEvents()) return false;
  int none = static_cast<int>(ConsoleEnding::None);
  endingKind.compare_exchange_strong(none, static_cast<int>(ending));
  SetEvent(endingEvent);
  if (ending == ConsoleEnding::Break) return true;  // the run ends itself
  if (WaitForSingleObject(doneEvent, graceMilliseconds) == WAIT_OBJECT_0) {
    end(doneStatus);  // the run has ended: its status, wherever the main thread is now
    return true;
  }
  // The run did not end in time: what the main thread would have done, done here.
  if (ConsoleWindow* window = openWindow.load()) window->Restore();
  RemoveCrashLeftovers();
  end(StatusOf(static_cast<ConsoleEnding>(endingKind.load())));
  return true;
}

void ConsoleEndingDone(int status) {
  if (!MakeEvents()) return;
  doneStatus = static_cast<unsigned>(status);
  SetEvent(doneEvent);
}

}  // namespace vrx
