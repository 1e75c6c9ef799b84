// The sysop's record on Windows. A descriptor's identity is its file's (volume serial
// and file index) where it is a file; a socket, a pipe or a console is told by its
// handle's value, which is what a board hands on when it makes the caller's socket the
// door's standard handles. The record file is opened for appending only
// (FILE_APPEND_DATA), so that every write goes to its end whoever else appends, and
// only where it is a plain file on a disk; it is made with the folder's own access
// rules, Windows having no permission bits to give.
// There is no syslog: the system's log is the Application event log (ReportEventW),
// where the Event Viewer shows a sysop the lines, under the source "vrxapp".
#include "platform/system_log.h"

#include "platform/windows/handles.h"
#include "platform/windows/system_errors.h"
#include "platform/windows/wide_path.h"
#include "platform/windows/winsock_errors.h"

#include <cerrno>

namespace vrx {

namespace {

// Above every volume serial number, which has 32 bits: a handle's file type.
constexpr unsigned long long HandleIdentity = 1ull << 32;

HANDLE eventLog = nullptr;

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  int type = 0;
  int length = sizeof type;
  if (getsockopt(SocketOf(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0)
    return FileIdentity{HandleIdentity | FILE_TYPE_PIPE, static_cast<unsigned int>(fd)};
  HANDLE handle = HandleOf(fd);
  DWORD flags = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetHandleInformation(handle, &flags))
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information)) {
    return FileIdentity{information.dwVolumeSerialNumber,
                        static_cast<unsigned long long>(information.nFileIndexHigh) << 32 |
                            information.nFileIndexLow};
  }
  DWORD fileType = GetFileType(handle);
  if (fileType == FILE_TYPE_UNKNOWN) return std::nullopt;
  return FileIdentity{HandleIdentity | fileType, static_cast<unsigned int>(FdOf(handle))};
}

// What stands at a path that could not be opened as a record file, where it is no
// regular file: a link or a directory.
std::optional<FileKind> KindAtPath(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::SymbolicLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Directory;
  return std::nullopt;
}

// What the open handle is, where it is no regular file.
std::optional<FileKind> KindOfHandle(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      return FileKind::Fifo;
    case FILE_TYPE_CHAR:
      return FileKind::CharacterDevice;
    default:
      return FileKind::Other;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return FileKind::Other;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return FileKind::SymbolicLink;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Directory;
  return std::nullopt;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, never what it names, so that it is
// seen and refused; a named pipe or a device (NUL, CON, COM1) opens without waiting
// and is refused too.
AppendingFile OpenAppendingFile(const std::string& path) {
  AppendingFile record;
  SECURITY_ATTRIBUTES notInherited{sizeof notInherited, nullptr, FALSE};
  HANDLE file =
      CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &notInherited,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    record.error = ErrnoOfSystem(GetLastError());
    record.kind = KindAtPath(path);
    return record;
  }
  record.kind = KindOfHandle(file);
  if (record.kind) {
    CloseHandle(file);
    return record;
  }
  record.fd = FdOf(file);
  return record;
}

void OpenSystemLog(const char* name) {
  if (eventLog == nullptr) eventLog = RegisterEventSourceW(nullptr, WidePath(name).c_str());
}

void WriteSystemLog(bool important, const std::string& line) {
  if (eventLog == nullptr) return;
  std::wstring text = WidePath(line);
  LPCWSTR strings[] = {text.c_str()};
  ReportEventW(eventLog,
               static_cast<WORD>(important ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE), 0, 0,
               nullptr, 1, 0, strings, nullptr);
}

void CloseSystemLog() {
  if (eventLog != nullptr) DeregisterEventSource(eventLog);
  eventLog = nullptr;
}

// The event log is a service of every Windows system.
bool SystemLogListening() {
  return true;
}

}  // namespace vrx
