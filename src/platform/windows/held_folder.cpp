// The held folder on Windows: a handle on the folder (FILE_FLAG_BACKUP_SEMANTICS) that
// shares reading and writing but not deleting, so that while it is open nobody can
// rename or remove the folder, and its path goes on naming what was opened. Windows has
// no documented call that makes a file relative to an open folder (only the native
// NtCreateFile), so the files are made by that path. GetFinalPathNameByHandleW says
// where the folder is, GetDiskFreeSpaceExW what room it has.
#include "platform/held_folder.h"

#include "platform/windows/handles.h"
#include "platform/windows/system_errors.h"
#include "platform/windows/wide_path.h"

namespace vrx {

namespace {

// The long-path prefixes GetFinalPathNameByHandleW puts before a drive or a share.
std::wstring WithoutLongPathPrefix(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

std::string FinalPathOf(HANDLE handle, const std::string& given) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= path.size()) {  // too small: the length it needs, the end's zero included
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= path.size()) return given;
  path.resize(length);
  return Utf8(WithoutLongPathPrefix(path));
}

}  // namespace

HeldFolder::HeldFolder(const std::string& path) : path_(path) {
  SECURITY_ATTRIBUTES notInherited{sizeof notInherited, nullptr, FALSE};
  HANDLE handle = CreateFileW(WidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &notInherited, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error_ = ErrnoOfSystem(GetLastError());
    return;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    error_ = ENOTDIR;
    return;
  }
  descriptor_ = FdOf(handle);
  fullPath_ = FinalPathOf(handle, path);
}

HeldFolder::~HeldFolder() {
  if (error_ == 0) CloseHandle(HandleOf(descriptor_));
}

bool HeldFolder::Removed() const {
  return false;  // not while the handle is open: it shares no deleting
}

std::string HeldFolder::PathNow() const {
  return error_ == 0 ? fullPath_ : path_;
}

std::optional<std::uint64_t> FreeBytes(const HeldFolder& folder) {
  ULARGE_INTEGER available{};
  if (!folder.Held() ||
      !GetDiskFreeSpaceExW(WidePath(folder.Path()).c_str(), &available, nullptr, nullptr))
    return std::nullopt;
  return available.QuadPart;
}

}  // namespace vrx
