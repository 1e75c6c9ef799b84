// The console window device: the difference between two screen models as one
// rectangle per run of changed rows, the PC's attribute bytes as they stand, and the
// waits in the console's own Wait.
#include "device/console_window_device.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "console/program_end.h"
#include "device/size_notice.h"
#include "platform/signal_numbers.h"

namespace vrx {

namespace {

struct Navigation {
  std::uint16_t virtualKey;
  std::uint8_t plain;
  std::uint8_t control;  // the PC's code with Ctrl held
};

// clang-format off
constexpr std::array<Navigation, 10> NavigationKeys = {{
  {VkHome, ScanHome, 0x77}, {VkUp, ScanUp, 0x8D},    {VkPrior, ScanPgUp, 0x84},
  {VkLeft, ScanLeft, 0x73}, {VkRight, ScanRight, 0x74}, {VkEnd, ScanEnd, 0x75},
  {VkDown, ScanDown, 0x91}, {VkNext, ScanPgDn, 0x76},  {VkInsert, ScanIns, 0x92},
  {VkDelete, ScanDel, 0x93},
}};
// clang-format on

// The PC's function key codes: F1–F10 plain, with Shift, Ctrl; F11 and F12 after them.
std::uint8_t FunctionKeyCode(int number, bool shift, bool control) {
  if (number <= 10) {
    std::uint8_t first = control ? 0x5E : shift ? 0x54 : ScanF1;
    return static_cast<std::uint8_t>(first + number - 1);
  }
  std::uint8_t first = control ? 0x89 : shift ? 0x87 : ScanF11;
  return static_cast<std::uint8_t>(first + number - 11);
}

std::uint8_t AttributeOf(const Cell& cell) {
  return static_cast<std::uint8_t>((cell.bg & 0x07) << 4 | (cell.fg & 0x0F));
}

ConsoleCell ConsoleCellOf(const Cell& cell) {
  return {static_cast<char16_t>(GlyphOf(cell.ch)), AttributeOf(cell)};
}

}  // namespace

std::optional<Key> PcKeyOf(const ConsoleKey& key) {
  const bool alt = (key.control & (LeftAltPressed | RightAltPressed)) != 0;
  const bool control = (key.control & (LeftCtrlPressed | RightCtrlPressed)) != 0;
  const bool shift = (key.control & ShiftPressed) != 0;
  // Ctrl with Alt is AltGr on many keyboards: the character it types is the key.
  const bool altGr = alt && control && key.character >= 0x20;
  if (alt && !altGr) return std::nullopt;
  switch (key.virtualKey) {
    case VkEscape:
      return CharKey(Escape);
    case VkReturn:
      return CharKey(Enter);
    case VkBack:
      return CharKey(Backspace);
    case VkTab:
      return shift ? ExtendedKey(0x0F) : CharKey(Tab);
    default:
      break;
  }
  if (key.virtualKey >= VkF1 && key.virtualKey <= VkF12) {
    return ExtendedKey(FunctionKeyCode(key.virtualKey - VkF1 + 1, shift, control));
  }
  for (const Navigation& navigation : NavigationKeys) {
    if (navigation.virtualKey == key.virtualKey) {
      return ExtendedKey(control ? navigation.control : navigation.plain);
    }
  }
  if (key.character == 0) return std::nullopt;
  if (key.character < 0x20) return CharKey(static_cast<char>(key.character));
  std::optional<std::uint8_t> byte = Cp437FromCodePoint(key.character);
  if (!byte || *byte < 0x20) return std::nullopt;
  return CharKey(static_cast<char>(*byte));
}

ConsoleWindowDevice::ConsoleWindowDevice(ConsoleWindow& window)
    : window_(window), size_(window.Size()) {}

bool ConsoleWindowDevice::LargeEnough() const {
  return size_.columns >= ScreenColumns && size_.rows >= WindowRows;
}

void ConsoleWindowDevice::Present(const Screen& screen) {
  model_ = screen;
  presented_ = true;
  Show();
}

void ConsoleWindowDevice::ShowNotice() {
  if (noticeShown_) return;
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(std::max(size_.columns, 0)) *
                                 static_cast<std::size_t>(std::max(size_.rows, 0)));
  for (std::size_t i = 0; i < SizeNoticeText.size() && i < cells.size(); ++i) {
    cells[i].glyph = static_cast<char16_t>(SizeNoticeText[i]);  // all in the BMP
  }
  if (!cells.empty()) window_.Write(1, 1, size_.rows, size_.columns, cells);
  window_.SetCursor(1, 1, false);
  noticeShown_ = true;
  shown_.reset();
}

void ConsoleWindowDevice::Show() {
  if (!LargeEnough()) {
    ShowNotice();
    return;
  }
  noticeShown_ = false;
  if (!presented_) return;
  const int rows = std::min(ScreenRows, size_.rows);
  int row = 1;
  while (row <= rows) {
    auto changed = [&](int r) {
      if (!shown_) return true;
      for (int column = 1; column <= ScreenColumns; ++column) {
        if (!(model_.At(r, column) == shown_->At(r, column))) return true;
      }
      return false;
    };
    if (!changed(row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last < rows && changed(last + 1)) ++last;
    // The columns that changed anywhere in the run.
    int left = ScreenColumns, right = 1;
    for (int r = row; r <= last; ++r) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        if (!shown_ || !(model_.At(r, column) == shown_->At(r, column))) {
          left = std::min(left, column);
          right = std::max(right, column);
        }
      }
    }
    const int width = right - left + 1;
    std::vector<ConsoleCell> cells;
    cells.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(last - row + 1));
    for (int r = row; r <= last; ++r) {
      for (int column = left; column <= right; ++column) {
        cells.push_back(ConsoleCellOf(model_.At(r, column)));
      }
    }
    window_.Write(row, left, last - row + 1, width, cells);
    row = last + 1;
  }
  // Behind column 80 the cursor stands on the last column, as the PC shows it.
  window_.SetCursor(model_.cursorRow, std::min(model_.cursorColumn, ScreenColumns),
                    model_.cursorVisible);
  shown_ = model_;
}

void ConsoleWindowDevice::Take(const ConsoleInput& input) {
  switch (input.ending) {
    case ConsoleEnding::None:
      break;
    case ConsoleEnding::Break:
      throw ProgramInterrupted{InterruptSignal};
    case ConsoleEnding::Closed:
      throw ProgramInterrupted{HangUpSignal};
    case ConsoleEnding::Shutdown:
      throw ProgramInterrupted{TerminateSignal};
  }
  if (input.resized) {
    size_ = window_.Size();
    shown_.reset();  // a console may move or clear what it holds on a resize
    SiftAtNotice();
    Show();
  }
  for (const ConsoleKey& reported : input.keys) {
    std::optional<Key> key = PcKeyOf(reported);
    if (!key) continue;
    if (*key == CharKey(3)) throw ProgramInterrupted{InterruptSignal};  // Ctrl+C
    Queue(*key);
  }
}

void ConsoleWindowDevice::Pump(std::optional<Clock::time_point> until) {
  Take(window_.Wait(until));
}

void ConsoleWindowDevice::Close() {
  window_.Restore();
}

}  // namespace vrx
