// The safe save's file operations on Windows. There are no unnamed files: the save
// takes a hidden temporary file made by CreateFileW with CREATE_NEW (which never
// opens an existing name or follows a link), FlushFileBuffers, and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH over the target; where an
// older file is kept, MoveFileExW without the replace, which fails on a taken name.
// Each name is made by the held folder's path, which cannot move while it is held.
// The handles travel as C runtime descriptors; Windows' errors as errno.
#include "platform/file_operations.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <utility>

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

int Failed() {
  errno = ErrnoOfSystem(GetLastError());
  return -1;
}

// The save's files travel as C runtime descriptors: the handle behind one.
HANDLE CrtHandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

std::wstring PathIn(const HeldFolder& folder, const std::string& name) {
  return WidePath(folder.Path() + "\\" + name);
}

int Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
  if (MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return Failed();
}

std::string Utf8(const wchar_t* wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  return text;
}

int ListNames(const HeldFolder& folder, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(PathIn(folder, "*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return Failed();
  do {
    std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(std::move(name));
  } while (FindNextFileW(search, &found));
  DWORD error = GetLastError();
  FindClose(search);
  if (error == ERROR_NO_MORE_FILES) return 0;
  errno = ErrnoOfSystem(error);
  return -1;
}

FileOperations MadeSystemFileOperations() {
  FileOperations operations;
  operations.createUnnamed = [](const HeldFolder&, unsigned) {
    errno = EOPNOTSUPP;
    return -1;
  };
  operations.link = [](int, const HeldFolder&, const std::string&) {
    errno = EOPNOTSUPP;
    return -1;
  };
  operations.createExclusive = [](const HeldFolder& folder, const std::string& name, unsigned) {
    const std::wstring path = PathIn(folder, name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failed();
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
      CloseHandle(file);
      DeleteFileW(path.c_str());
      errno = EMFILE;
    }
    return fd;
  };
  // The second name is the temporary file's only name from then on: the rename that
  // leaves a taken name alone.
  operations.linkName = [](const HeldFolder& folder, const std::string& from,
                           const std::string& to) {
    if (Move(PathIn(folder, from), PathIn(folder, to), 0) < 0) return -1;
    SetFileAttributesW(PathIn(folder, to).c_str(), FILE_ATTRIBUTE_NORMAL);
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
  operations.rename = [](const HeldFolder& folder, const std::string& from, const std::string& to) {
    if (Move(PathIn(folder, from), PathIn(folder, to), MOVEFILE_REPLACE_EXISTING) < 0) return -1;
    SetFileAttributesW(PathIn(folder, to).c_str(), FILE_ATTRIBUTE_NORMAL);
    return 0;
  };
  operations.remove = [](const HeldFolder& folder, const std::string& name) {
    return DeleteFileW(PathIn(folder, name).c_str()) ? 0 : Failed();
  };
  operations.listNames = ListNames;
  return operations;
}

}  // namespace

const FileOperations& SystemFileOperations() {
  static const FileOperations operations = MadeSystemFileOperations();
  return operations;
}

bool IsAppendOnlyDirectory(const HeldFolder&) {
  return false;  // Windows has no such flag
}

void SyncDirectory(const HeldFolder&) {
  // MOVEFILE_WRITE_THROUGH has made the name durable already.
}

std::string JoinedPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

}  // namespace vrx
