// A folder held open from the moment it is chosen: the files a save makes in it are made
// relative to the open folder and never found again by its path, so that a folder
// renamed or swapped for a link meanwhile cannot send a file elsewhere. What was checked
// at start is what receives the file. On Windows, which names files only by their paths,
// the folder is held so that it can be neither renamed nor removed while it is open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vrx {

class HeldFolder {
 public:
  // Opens the folder at `path`; a link in the path is followed, once, here. Error()
  // says why it could not be held.
  explicit HeldFolder(const std::string& path);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // 0 when held; else errno of the open (ENOENT, ENOTDIR for what is no folder, EACCES).
  int Error() const { return error_; }
  bool Held() const { return error_ == 0; }
  // The path as it was given.
  const std::string& Path() const { return path_; }
  // The open folder as the family's calls take it: a directory descriptor (openat's);
  // on Windows the handle, as the platform's interfaces pass one. -1 when not held.
  int Descriptor() const { return descriptor_; }
  // Whether the folder has been removed since it was opened (a folder held on Windows
  // cannot be).
  bool Removed() const;
  // Where the folder is now, as a full path, for telling where a file went: after a
  // rename its new place where the system can tell, else where it was at the start.
  std::string PathNow() const;

 private:
  std::string path_;
  std::string fullPath_;  // resolved when it was opened
  int descriptor_ = -1;
  int error_ = 0;
};

// The bytes that the held folder's file system still has for this user; none where the
// system will not tell.
std::optional<std::uint64_t> FreeBytes(const HeldFolder& folder);

}  // namespace vrx
