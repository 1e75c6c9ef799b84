// Callers' places on Windows: each a hidden file in the held folder, made with CREATE_NEW
// and FILE_FLAG_DELETE_ON_CLOSE and shared for reading only, by its folder's path (which
// cannot move while it is held). Nobody else can open it for deleting while its caller
// runs; once the handle closes (the call's end, or the process's however it ends)
// Windows deletes it. A place that can be opened for deleting has no caller: opened so,
// it is deleted as its handle closes.
#include "platform/caller_place.h"

#include <chrono>
#include <vector>

#include "platform/file_operations.h"
#include "platform/windows/handles.h"
#include "platform/windows/system_errors.h"
#include "platform/windows/wide_path.h"

namespace vrx {

namespace {

constexpr std::string_view PlacePrefix = ".vrxapp-caller-";

std::wstring PathIn(const HeldFolder& folder, const std::string& name) {
  return WidePath(folder.Path() + "\\" + name);
}

}  // namespace

bool IsCallerPlaceName(std::string_view name) {
  return name.starts_with(PlacePrefix);
}

int CallerPlace::Take(const std::shared_ptr<const HeldFolder>& folder) {
  if (Held()) return 0;
  if (!folder || !folder->Held()) return EBADF;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string name =
      std::string(PlacePrefix) + std::to_string(GetCurrentProcessId()) + "-" +
      std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  SECURITY_ATTRIBUTES notInherited{sizeof notInherited, nullptr, FALSE};
  HANDLE file =
      CreateFileW(PathIn(*folder, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &notInherited,
                  CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrnoOfSystem(GetLastError());
  folder_ = folder;
  name_ = name;
  handle_ = FdOf(file);
  return 0;
}

void CallerPlace::GiveUp() {
  if (!Held()) return;
  CloseHandle(HandleOf(handle_));
  handle_ = -1;
  folder_.reset();
  name_.clear();
}

std::size_t CallersOn(const HeldFolder& folder, const CallerPlace& own) {
  std::vector<std::string> names;
  if (SystemFileOperations().listNames(folder, names) < 0) return 0;
  std::size_t on = 0;
  for (const std::string& name : names) {
    if (name == own.Name() || !IsCallerPlaceName(name)) continue;
    HANDLE file = CreateFileW(PathIn(folder, name).c_str(), DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);  // no caller holds it: deleted now
      continue;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ++on;
  }
  return on;
}

}  // namespace vrx
