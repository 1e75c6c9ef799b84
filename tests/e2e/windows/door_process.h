// A door started as a Windows board starts it, for the Windows door test and the test
// board: the program in a folder of the board's choosing, with every inheritable handle
// handed down (the caller's socket, which alone the board made so), standard input from
// NUL and standard output and error where the board wants them.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vrx::e2e {

// Makes `socket` one the door inherits, or one it does not; false when Windows refused.
inline bool HandedDown(SOCKET socket, bool inherit) {
  return SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT,
                              inherit ? HANDLE_FLAG_INHERIT : 0) != 0;
}

// A command line as CreateProcess takes it, each word in quotes (none holds a quote or
// ends in a backslash).
inline std::wstring CommandLineOf(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const std::wstring& word : words) {
    if (!line.empty()) line += L' ';
    line += L'"' + word + L'"';
  }
  return line;
}

// `program` with `arguments` started in `directory`, its standard output and error
// copies of `output` and `error` (which stay the caller's), with CreateProcess's
// `creation` flags (CREATE_SUSPENDED: a board that shares a socket with the process
// before it runs). Ended by force if it still runs when the object goes.
class DoorProcess {
 public:
  DoorProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& directory, HANDLE output, HANDLE error,
              DWORD creation = 0) {
    std::vector<std::wstring> words = {program.wstring()};
    for (const std::string& argument : arguments) {
      words.push_back(std::filesystem::path(argument).wstring());
    }
    std::wstring line = CommandLineOf(words);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = InheritedCopy(output);
    startup.hStdError = InheritedCopy(error);
    std::wstring folder = directory.wstring();
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creation, nullptr,
                              folder.c_str(), &startup, &process_) != 0;
    startError_ = started_ ? 0 : GetLastError();
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }
  ~DoorProcess() {
    if (!started_) return;
    if (!Ended()) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, INFINITE);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  // Lets a process started suspended run.
  void Resume() const { ResumeThread(process_.hThread); }
  // Why it did not start: CreateProcess's error.
  DWORD StartError() const { return startError_; }
  // Whether it ended, waiting up to `wait` for it (INFINITE's milliseconds: for ever).
  bool Ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const {
    return WaitForSingleObject(process_.hProcess, static_cast<DWORD>(wait.count())) ==
           WAIT_OBJECT_0;
  }
  // Its exit status, STILL_ACTIVE while it runs.
  DWORD Status() const {
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  // A copy of `handle` that the door inherits; null when there is none to copy.
  static HANDLE InheritedCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      return nullptr;
    }
    return copy;
  }

  PROCESS_INFORMATION process_{};
  bool started_ = false;
  DWORD startError_ = 0;
};

}  // namespace vrx::e2e
