// The safe open on Windows: CreateFileW for reading, sharing with writers, then
// GetFileType and the handle's own attributes (never the name again, which may have
// changed meanwhile). A named pipe or a device (CON, COM1, NUL...) is refused
// unread; a read on one could wait for ever.
#include "platform/safe_open.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

#include "platform/windows/system_errors.h"
#include "platform/windows/wide_path.h"

namespace vrx {

namespace {

struct ClosedAtEnd {
  HANDLE handle;
  ~ClosedAtEnd() { CloseHandle(handle); }
};

}  // namespace

RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit) {
  RegularFileRead read;
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory open too, so that it is told apart.
  HANDLE handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    read.error = ErrnoOfSystem(GetLastError());
    return read;
  }
  ClosedAtEnd closed{handle};
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      read.kind = FileKind::Fifo;
      return read;
    case FILE_TYPE_CHAR:
      read.kind = FileKind::CharacterDevice;
      return read;
    default:
      read.kind = FileKind::Other;
      return read;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    read.error = ErrnoOfSystem(GetLastError());
    return read;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    read.kind = FileKind::Directory;
    return read;
  }
  char buffer[4096];
  while (read.text.size() <= limit) {
    DWORD count = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) {
      read.error = ErrnoOfSystem(GetLastError());
      return read;
    }
    if (count == 0) break;
    read.text.append(buffer, count);
  }
  return read;
}

}  // namespace vrx
