// Replacing a file so that it is never seen half written and no copy of it is left
// behind: the content goes to an unnamed file in the same directory, reaches the disk,
// and only then gets a name: the name itself when it is free, else a temporary name
// that is renamed over it at once. Where the file system has no unnamed files, a
// named temporary file stands in, which a dying program removes too. On failure an
// older file stays as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace vrx {

// A file that could not be saved; what() is "<name>: <reason>".
class SaveError : public std::system_error {
 public:
  SaveError(const std::string& name, std::error_code code);
  SaveError(const std::string& name, std::error_code code, const std::string& reason);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The system calls a save is made of. Each returns -1 and sets errno on failure, as
// the system calls do; tests replace one of them to make that step fail.
struct FileOperations {
  // An unnamed file in the directory (O_TMPFILE); EOPNOTSUPP, EISDIR or EINVAL where
  // the file system has none.
  std::function<int(const std::string& directory)> createUnnamed;
  // Gives the unnamed file a name; fails with EEXIST on a name that is taken.
  std::function<int(int fd, const std::string& path)> link;
  std::function<int(const std::string& path)> createExclusive;  // the new descriptor
  std::function<long(int fd, const char* data, std::size_t size)> write;
  std::function<int(int fd)> flush;
  std::function<int(int fd)> close;
  std::function<int(const std::string& from, const std::string& to)> rename;
  std::function<int(const std::string& path)> remove;
};

// The real calls: a create that fails on any existing name or link, mode 0666 less
// the umask.
FileOperations SystemFileOperations();

// Writes content to directory/name by way of a temporary file; throws SaveError
// naming `name`. A symbolic link at the name is replaced, never followed.
void SaveFileSafely(const std::string& directory, const std::string& name, std::string_view content,
                    const FileOperations& operations);

// The temporary files a save makes are hidden files with this prefix.
inline constexpr std::string_view TemporaryPrefix = ".vrxapp-";

}  // namespace vrx
