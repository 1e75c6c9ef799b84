// The held folder on a POSIX system: a directory descriptor (O_DIRECTORY, never one of
// the standard descriptors, which a closed one would lend its number), the *at calls
// relative to it, fstatvfs for its room. Where /proc names an open file, the folder's
// present place is read there.
#include "platform/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/posix/above_standard.h"

namespace vrx {

namespace {

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

HeldFolder::HeldFolder(const std::string& path) : path_(path) {
  // O_NONBLOCK: a FIFO at the path is never waited on, wherever O_DIRECTORY is looked
  // at only once it is open.
  descriptor_ = AboveStandardDescriptors(
      open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (descriptor_ < 0) {
    error_ = errno;
    return;
  }
  fullPath_ = Resolved(path);
}

HeldFolder::~HeldFolder() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool HeldFolder::Removed() const {
  struct stat status {};
  return descriptor_ >= 0 && fstat(descriptor_, &status) == 0 && status.st_nlink == 0;
}

// Linux keeps a link for every open descriptor, naming its file's present place (with
// " (deleted)" after a folder that is gone).
std::string HeldFolder::PathNow() const {
  if (descriptor_ < 0) return path_;
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor_);
  char target[PATH_MAX];
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0 || target[0] != '/') return fullPath_;
  std::string_view now(target, static_cast<std::size_t>(length));
  if (now.ends_with(" (deleted)")) return fullPath_;
  return std::string(now);
}

std::optional<std::uint64_t> FreeBytes(const HeldFolder& folder) {
  struct statvfs room {};
  if (folder.Descriptor() < 0 || fstatvfs(folder.Descriptor(), &room) != 0) return std::nullopt;
  std::uint64_t unit = room.f_frsize != 0 ? room.f_frsize : room.f_bsize;
  return static_cast<std::uint64_t>(room.f_bavail) * unit;
}

}  // namespace vrx
