// The console's window made smaller, and larger again, while a program runs in it, as a
// user drags the edge of the classic console's window: the window changes, the buffer
// keeps its size, and no event tells the program. For the Linux build's tests of
// vrxapp.exe under wine (tests/e2e/windows_console_test.cpp):
//
//   console_resizer CONTROL_DIR PROGRAM [ARGUMENT]...
//
// It starts PROGRAM in its own console and, whenever a file named WINDOW appears in
// CONTROL_DIR, sets the console's window to the columns and rows the file gives ("60 20")
// and removes the file. It exits with the program's status; what went wrong goes to
// standard error, with status 120.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int ResizerFailed = 120;

int Fail(const char* what) {
  std::fprintf(stderr, "console_resizer: %s: error %lu\n", what, GetLastError());
  return ResizerFailed;
}

// The window set to `columns` by `rows` at the buffer's top-left corner.
bool SetWindow(int columns, int rows) {
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return false;
  SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  BOOL set = SetConsoleWindowInfo(output, TRUE, &window);
  CloseHandle(output);
  return set != 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: console_resizer CONTROL_DIR PROGRAM [ARGUMENT]...\n");
    return ResizerFailed;
  }
  const fs::path request = fs::path(argv[1]) / "WINDOW";
  std::wstring line;
  for (int i = 2; i < argc; ++i) line += (i > 2 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &program)) {
    return Fail("starting the program");
  }
  while (WaitForSingleObject(program.hProcess, 20) == WAIT_TIMEOUT) {
    std::error_code ignored;
    if (!fs::exists(request, ignored)) continue;
    int columns = 0, rows = 0;
    std::ifstream(request) >> columns >> rows;
    fs::remove(request, ignored);
    if (columns > 0 && rows > 0 && !SetWindow(columns, rows)) Fail("setting the window");
  }
  DWORD status = ResizerFailed;
  GetExitCodeProcess(program.hProcess, &status);
  return static_cast<int>(status);
}
