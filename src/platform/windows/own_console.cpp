// A console of the program's own by GetConsoleProcessList (which counts the processes
// attached to the console: 1 where Windows made it for this process alone), the key
// waited for by ReadConsoleInputW with processed input off (so that Ctrl+C is a key
// too), and the temporary folder by GetTempPathW, compared without regard to case as
// Windows' file names are.
#include "platform/own_console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>

#include "platform/windows/wide_path.h"

namespace vrx {

namespace {

unsigned ConsoleProcessCount() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2);  // more than two: how many there are
}

bool ErrorIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteToError(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// A key alone that types nothing and that no one presses to go on.
bool ModifierOnly(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

void WaitForConsoleKey() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  SetConsoleMode(input,
                 mode & ~DWORD{ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT});
  // Keys typed while the last screen was drawn would close the window unread.
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    if (!ModifierOnly(record.Event.KeyEvent.wVirtualKeyCode)) break;
  }
  SetConsoleMode(input, mode);
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

// `path` in full and in its long names, without a separator at its end, in one case.
std::wstring Comparable(const std::wstring& path) {
  std::wstring full(MAX_PATH * 2, L'\0');
  DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  // A folder may be named by its short (8.3) names, as %TEMP% often is: both sides long.
  std::wstring longer(MAX_PATH * 2, L'\0');
  length = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
  if (length > 0 && length < longer.size()) full.assign(longer, 0, length);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  for (wchar_t& c : full) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  return full;
}

}  // namespace

OwnConsoleCalls SystemConsoleCalls() {
  return {ConsoleProcessCount, ErrorIsConsole, WriteToError, WaitForConsoleKey};
}

bool HoldOwnConsole(const OwnConsoleCalls& calls) {
  if (calls.processCount() != 1 || !calls.errorIsConsole()) return false;
  calls.write(CloseWindowPrompt);
  calls.waitForKey();
  return true;
}

std::string CurrentFolder() {
  std::wstring folder(MAX_PATH * 2, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length >= folder.size()) return ".";
  folder.resize(length);
  return Narrow(folder);
}

bool InTemporaryFolder(const std::string& folder) {
  wchar_t temporary[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return false;
  std::wstring root = Comparable(std::wstring(temporary, length));
  std::wstring path = Comparable(WidePath(folder));
  // A drive's root set as the temporary folder (TEMP=C:\) says nothing of its folders.
  if (root.size() <= 3 || path.size() < root.size()) return false;
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == L'\\';
}

}  // namespace vrx
