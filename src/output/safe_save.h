// Replacing a file so that it is never seen half written and no copy of it is left
// behind: the content goes to an unnamed file in the same directory, reaches the disk,
// and only then gets a name: the name itself when it is free, else a temporary name
// that is renamed over it at once. Where the file system has no unnamed files, a
// named temporary file stands in, which a dying program removes too. On failure an
// older file stays as it was. Where an older file must be kept, the file takes the
// first of several names that is free, by a link that fails on a taken name: two
// savers never get one name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_operations.h"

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

// The new file's permission bits: none given, those a plain create leaves (0666 less
// the umask); given, exactly these, whatever the umask, set before the file has a name
// (it is created readable by its owner only until then).
using Permissions = std::optional<unsigned>;

// Writes content to directory/name by way of a temporary file; throws SaveError
// naming `name`. A symbolic link at the name is replaced, never followed.
void SaveFileSafely(const std::string& directory, const std::string& name, std::string_view content,
                    const FileOperations& operations, Permissions permissions = std::nullopt);

// Writes content under the first of `names` (not empty) that nothing in the directory
// holds yet, a symbolic link included, and returns it; a file already there is never
// replaced. Throws SaveError naming the first name; EEXIST when every one is taken.
std::string SaveFileUnderFreeName(const std::string& directory,
                                  const std::vector<std::string>& names, std::string_view content,
                                  const FileOperations& operations,
                                  Permissions permissions = std::nullopt);

// What a save may do with a file already at the name.
enum class OlderFile {
  Replaced,  // SaveFileSafely
  Kept,      // SaveFileUnderFreeName
};

// Whether the directory takes a file as such a save makes it, found by making one the
// same way (as much as any application holds, flushed to the disk) and dropping it:
// "" when it does, else "<directory>: <reason>". Nothing is left behind.
std::string DirectoryRefusal(const std::string& directory, OlderFile olderFile,
                             Permissions permissions, const FileOperations& operations);

// The temporary files a save makes are hidden files with this prefix.
inline constexpr std::string_view TemporaryPrefix = ".vrxapp-";

}  // namespace vrx
