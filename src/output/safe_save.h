// Replacing a file so that it is never seen half written and no copy of it is left
// behind: the content goes to an unnamed file in the same directory, reaches the disk,
// and only then gets a name: the name itself when it is free, else a temporary name
// that is renamed over it at once. Where the file system has no unnamed files, a
// named temporary file stands in, which a dying program removes too. On failure an
// older file stays as it was. Where an older file must be kept, the file takes the
// first of several names that is free, by a link that fails on a taken name: two
// savers never get one name. Every step is made relative to the held folder.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_operations.h"
#include "platform/held_folder.h"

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

// Writes content to name in the folder by way of a temporary file; throws SaveError
// naming `name` (a folder that is not held, with the reason it is not). A symbolic link
// at the name is replaced, never followed.
void SaveFileSafely(const HeldFolder& folder, const std::string& name, std::string_view content,
                    const FileOperations& operations, Permissions permissions = std::nullopt);

// The names a kept file may take, in the order they are tried: Name(0) to
// Name(size - 1), made as they are wanted, so that a space of millions costs nothing.
struct NameSpace {
  std::size_t size = 0;
  std::function<std::string(std::size_t index)> name;
};

// Writes content under the first name of `names` (not empty) that nothing in the
// folder holds yet, a symbolic link included, and returns it; a file already there is
// never replaced. The folder is listed once, so that the taken names are passed over
// without a try each; one taken meanwhile is passed over when its link fails. Throws
// SaveError naming the first name; EEXIST when every one is taken.
std::string SaveFileUnderFreeName(const HeldFolder& folder, const NameSpace& names,
                                  std::string_view content, const FileOperations& operations,
                                  Permissions permissions = std::nullopt);

// What a save may do with a file already at the name.
enum class OlderFile {
  Replaced,  // SaveFileSafely
  Kept,      // SaveFileUnderFreeName
};

// Whether the folder takes a file as such a save makes it, found by making one the
// same way (as much as any application holds, flushed to the disk) and dropping it:
// "" when it does, else "<path>: <reason>". Nothing is left behind.
std::string DirectoryRefusal(const HeldFolder& folder, OlderFile olderFile, Permissions permissions,
                             const FileOperations& operations);

// The temporary files a save makes are hidden files with this prefix.
inline constexpr std::string_view TemporaryPrefix = ".vrxapp-";

}  // namespace vrx
