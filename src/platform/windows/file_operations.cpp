// The safe save's file operations on Windows. There are no unnamed files: the save
// takes a hidden temporary file made by CreateFileW with CREATE_NEW (which never
// opens an existing name or follows a link), FlushFileBuffers, and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH over the target; where an
// older file is kept, MoveFileExW without the replace, which fails on a taken name.
// The handles travel as C runtime descriptors; Windows' errors as errno.
#include "platform/file_operations.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "platform/windows/system_errors.h"
#include "platform/windows/wide_path.h"

namespace vrx {

std::wstring WidePath(const std::string& path) {
  if (path.empty()) return {};
  int length =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

namespace {

std::string Utf8Path(const std::wstring& wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string path(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), path.data(), length,
                      nullptr, nullptr);
  return path;
}

int Failed() {
  errno = ErrnoOfSystem(GetLastError());
  return -1;
}

// The save's files travel as C runtime descriptors: the handle behind one.
HANDLE CrtHandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int Move(const std::string& from, const std::string& to, DWORD flags) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return Failed();
}

}  // namespace

FileOperations SystemFileOperations() {
  FileOperations operations;
  operations.createUnnamed = [](const std::string&, unsigned) {
    errno = EOPNOTSUPP;
    return -1;
  };
  operations.link = [](int, const std::string&) {
    errno = EOPNOTSUPP;
    return -1;
  };
  operations.createExclusive = [](const std::string& path, unsigned) {
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failed();
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
      CloseHandle(file);
      DeleteFileW(WidePath(path).c_str());
      errno = EMFILE;
    }
    return fd;
  };
  // The second name is the temporary file's only name from then on: the rename that
  // leaves a taken name alone.
  operations.linkName = [](const std::string& from, const std::string& to) {
    if (Move(from, to, 0) < 0) return -1;
    SetFileAttributesW(WidePath(to).c_str(), FILE_ATTRIBUTE_NORMAL);
    return 0;
  };
  // Windows keeps no permission bits; the folder's access rules apply.
  operations.setPermissions = [](int, unsigned) { return 0; };
  operations.write = [](int fd, const char* data, std::size_t size) -> long {
    DWORD written = 0;
    DWORD chunk = size > INT_MAX ? INT_MAX : static_cast<DWORD>(size);
    if (!WriteFile(CrtHandleOf(fd), data, chunk, &written, nullptr)) return Failed();
    return static_cast<long>(written);
  };
  operations.flush = [](int fd) { return FlushFileBuffers(CrtHandleOf(fd)) ? 0 : Failed(); };
  operations.close = [](int fd) { return _close(fd); };
  operations.rename = [](const std::string& from, const std::string& to) {
    if (Move(from, to, MOVEFILE_REPLACE_EXISTING) < 0) return -1;
    SetFileAttributesW(WidePath(to).c_str(), FILE_ATTRIBUTE_NORMAL);
    return 0;
  };
  operations.remove = [](const std::string& path) {
    return DeleteFileW(WidePath(path).c_str()) ? 0 : Failed();
  };
  return operations;
}

bool IsAppendOnlyDirectory(const std::string&) {
  return false;  // Windows has no such flag
}

void SyncDirectory(const std::string&) {
  // MOVEFILE_WRITE_THROUGH has made the name durable already.
}

// GetFullPathNameW makes the name absolute and takes out "." and "..".
std::string FullPathIn(const std::string& directory, const std::string& name) {
  std::wstring wide = WidePath(directory.empty() ? std::string(".") : directory);
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::string path = directory;
  if (length > 0) {
    std::wstring full(length, L'\0');
    DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written > 0 && written < length) {
      full.resize(written);
      path = Utf8Path(full);
    }
  }
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path + name;
}

}  // namespace vrx
