// The safe save over the platform's file operations: an unnamed file, a write loop,
// a flush, a link under the name or a temporary one and rename; or where there are no
// unnamed files, an exclusive create (never through a link), the same writes, close
// and rename. Where an older file
// is kept, linkat (or link of the named temporary file) tries each name in turn and
// never replaces one. A named temporary file is removed on every way out but the
// successful rename, an exception and a dying signal included.
#include "output/safe_save.h"

#include <cerrno>
#include <random>
#include <utility>

#include "platform/crash_cleanup.h"
#include "platform/held_signals.h"

namespace vrx {

SaveError::SaveError(const std::string& name, std::error_code code)
    : SaveError(name, code, code.message()) {}

SaveError::SaveError(const std::string& name, std::error_code code, const std::string& reason)
    : std::system_error(code, name), message_(name + ": " + reason) {}

namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

std::string TemporaryFileName(std::mt19937& random) {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
  std::string name(TemporaryPrefix);
  for (int i = 0; i < 10; ++i) name += Alphabet[pick(random)];
  return name + ".tmp";
}

void FailInAppendOnly(const std::string& directory, const std::string& name) {
  if (IsAppendOnlyDirectory(directory)) {
    throw SaveError(name, std::make_error_code(std::errc::operation_not_permitted));
  }
}

bool HasNoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Tries fresh temporary names in the directory until `create` takes one that was free.
// Returns create's result; path holds the name it was given. A dying program removes
// the name from just before it is made: no moment is left in which it would stay.
template <typename Create>
int UnderAFreeTemporaryName(const std::string& directory, std::string& path, Create create) {
  std::mt19937 random(std::random_device{}());
  int result = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = directory + "/" + TemporaryFileName(random);
    RemoveOnCrash(path.c_str());
    result = create(path);
    if (result >= 0) break;
    KeepOnCrash();  // someone else's name, or none was made
    if (errno != EEXIST) break;
  }
  return result;
}

// The mode a create asks for: while the content goes in, a file with permissions of
// its own is its owner's alone.
unsigned CreateMode(Permissions permissions) {
  return permissions ? 0600 : 0666;
}

// An open file being written; leaving the scope closes it.
class OpenFile {
 public:
  OpenFile(int fd, std::string name, const FileOperations& operations)
      : name_(std::move(name)), operations_(operations), fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) operations_.close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int Fd() const { return fd_; }

  // Exactly these, whatever the umask left; none given, as the create left them.
  void SetPermissions(Permissions permissions) {
    if (!permissions) return;
    if (operations_.setPermissions(fd_, *permissions) < 0) throw SaveError(name_, LastError());
  }

  void Write(std::string_view content) {
    while (!content.empty()) {
      long written = operations_.write(fd_, content.data(), content.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) throw SaveError(name_, LastError());
      // A regular file that takes nothing will not take the rest either.
      if (written == 0) throw SaveError(name_, std::make_error_code(std::errc::io_error));
      content.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void Flush() {
    int flushed;
    do {
      flushed = operations_.flush(fd_);
    } while (flushed < 0 && errno == EINTR);
    if (flushed < 0) throw SaveError(name_, LastError());
  }

  // The whole content, on the disk.
  void Fill(std::string_view content) {
    Write(content);
    Flush();
  }

  void Close() {
    // The descriptor is gone after close whatever it reports; never close it twice.
    int fd = fd_;
    fd_ = -1;
    if (operations_.close(fd) < 0) throw SaveError(name_, LastError());
  }

 private:
  std::string name_;
  const FileOperations& operations_;
  int fd_;
};

// A name in the directory that goes again unless it is renamed over the target: on
// leaving the scope, and should the program die by a signal meanwhile.
class TemporaryName {
 public:
  TemporaryName(std::string path, const FileOperations& operations)
      : path_(std::move(path)), operations_(operations) {
    RemoveOnCrash(path_.c_str());
  }
  ~TemporaryName() {
    if (renamed_) return;
    operations_.remove(path_);
    KeepOnCrash();
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  void RenameTo(const std::string& target, const std::string& name) {
    if (operations_.rename(path_, target) < 0) throw SaveError(name, LastError());
    KeepOnCrash();
    renamed_ = true;
  }

 private:
  std::string path_;
  const FileOperations& operations_;
  bool renamed_ = false;
};

// A named temporary file in the directory, created empty with the mode a save gives.
int CreateTemporaryFile(const std::string& directory, const std::string& name, std::string& path,
                        Permissions permissions, const FileOperations& operations) {
  FailInAppendOnly(directory, name);
  int fd = UnderAFreeTemporaryName(directory, path, [&](const std::string& p) {
    return operations.createExclusive(p, CreateMode(permissions));
  });
  if (fd < 0) throw SaveError(name, LastError());
  return fd;
}

// Gives the file the first free name of `names` with `link` (directory/name → 0, or -1
// and errno); a taken name (EEXIST) passes to the next. Returns the name given.
template <typename Link>
std::string LinkUnderFreeName(const std::string& directory, const std::vector<std::string>& names,
                              Link link) {
  const std::string prefix = directory + "/";
  for (const std::string& name : names) {
    if (link(prefix + name) == 0) return name;
    if (errno != EEXIST) throw SaveError(names.front(), LastError());
  }
  throw SaveError(
      names.front(), std::make_error_code(std::errc::file_exists),
      "all " + std::to_string(names.size()) + " names up to " + names.back() + " are taken");
}

// The content is complete and on the disk before the file has any name. A free name
// is taken at once; a taken one is replaced by way of a temporary name, the one moment
// a copy can be left behind (a SIGKILL between the link and the rename).
void SaveThroughUnnamedFile(OpenFile& file, const std::string& directory, const std::string& name,
                            std::string_view content, const FileOperations& operations) {
  file.Fill(content);
  const std::string target = directory + "/" + name;
  if (operations.link(file.Fd(), target) == 0) return;
  if (errno != EEXIST) throw SaveError(name, LastError());
  FailInAppendOnly(directory, name);
  std::string path;
  int linked = UnderAFreeTemporaryName(
      directory, path, [&](const std::string& p) { return operations.link(file.Fd(), p); });
  if (linked < 0) throw SaveError(name, LastError());
  TemporaryName temporary(path, operations);
  temporary.RenameTo(target, name);
}

void SaveThroughNamedFile(const std::string& directory, const std::string& name,
                          std::string_view content, const FileOperations& operations,
                          Permissions permissions) {
  std::string path;
  OpenFile file(CreateTemporaryFile(directory, name, path, permissions, operations), name,
                operations);
  TemporaryName temporary(path, operations);
  file.SetPermissions(permissions);
  file.Fill(content);
  file.Close();
  temporary.RenameTo(directory + "/" + name, name);
}

// The named temporary file gets its second name, the one kept; the temporary name
// goes on leaving the scope. A SIGKILL between the two leaves the copy.
std::string SaveThroughNamedFileUnderFreeName(const std::string& directory,
                                              const std::vector<std::string>& names,
                                              std::string_view content,
                                              const FileOperations& operations,
                                              Permissions permissions) {
  std::string path;
  OpenFile file(CreateTemporaryFile(directory, names.front(), path, permissions, operations),
                names.front(), operations);
  TemporaryName temporary(path, operations);
  file.SetPermissions(permissions);
  file.Fill(content);
  file.Close();
  return LinkUnderFreeName(directory, names, [&](const std::string& target) {
    return operations.linkName(path, target);
  });
}

// As much as the longest application holds, 47 lines of at most 49 bytes: a file
// system, a quota or a file size limit with no room for one is found, and one that
// takes the trial takes every application.
constexpr std::size_t TrialBytes = 47 * 49;

// The trial runs before the program's own signal handlers are in place: a file size
// limit that stops it raises SIGXFSZ, which would end the program there. It is ignored
// meanwhile, and one raised (held back as the trial runs) is dropped, so that EFBIG is
// the trial's answer (FileSizeSignalIgnored).

// The trial of DirectoryRefusal, by the unnamed or the named route as a save takes it.
void TryDirectory(const std::string& directory, OlderFile olderFile, Permissions permissions,
                  const FileOperations& operations) {
  const std::string content(TrialBytes, '\0');
  int fd = operations.createUnnamed(directory, CreateMode(permissions));
  if (fd >= 0) {
    OpenFile file(fd, directory, operations);
    file.SetPermissions(permissions);
    file.Fill(content);
    file.Close();
    return;
  }
  if (!HasNoUnnamedFiles(errno)) throw SaveError(directory, LastError());
  std::string path;
  OpenFile file(CreateTemporaryFile(directory, directory, path, permissions, operations), directory,
                operations);
  TemporaryName temporary(path, operations);
  file.SetPermissions(permissions);
  file.Fill(content);
  file.Close();
  if (olderFile == OlderFile::Replaced) return;
  // A file system without hard links could never give a kept file its name.
  std::string second;
  int linked = UnderAFreeTemporaryName(
      directory, second, [&](const std::string& p) { return operations.linkName(path, p); });
  if (linked < 0) {
    std::error_code error = LastError();
    throw SaveError(directory, error,
                    "a file cannot be given a second name here (a hard link): " + error.message());
  }
  operations.remove(second);
  KeepOnCrash();
  RemoveOnCrash(path.c_str());
}

}  // namespace

// Signals from outside stay pending while a save runs, so that no handler can run
// between the first call and the rename or the clean-up.
void SaveFileSafely(const std::string& directory, const std::string& name, std::string_view content,
                    const FileOperations& operations, Permissions permissions) {
  HeldSignals held;
  int fd = operations.createUnnamed(directory, CreateMode(permissions));
  if (fd >= 0) {
    OpenFile file(fd, name, operations);
    file.SetPermissions(permissions);
    // Closed on leaving the scope: the file is on the disk and in place by then, and a
    // close that complains cannot undo that.
    SaveThroughUnnamedFile(file, directory, name, content, operations);
  } else if (HasNoUnnamedFiles(errno)) {
    SaveThroughNamedFile(directory, name, content, operations, permissions);
  } else {
    throw SaveError(name, LastError());
  }
  SyncDirectory(directory);
}

std::string SaveFileUnderFreeName(const std::string& directory,
                                  const std::vector<std::string>& names, std::string_view content,
                                  const FileOperations& operations, Permissions permissions) {
  HeldSignals held;
  std::string taken;
  int fd = operations.createUnnamed(directory, CreateMode(permissions));
  if (fd >= 0) {
    OpenFile file(fd, names.front(), operations);
    file.SetPermissions(permissions);
    file.Fill(content);
    taken = LinkUnderFreeName(directory, names, [&](const std::string& target) {
      return operations.link(file.Fd(), target);
    });
  } else if (HasNoUnnamedFiles(errno)) {
    taken = SaveThroughNamedFileUnderFreeName(directory, names, content, operations, permissions);
  } else {
    throw SaveError(names.front(), LastError());
  }
  SyncDirectory(directory);
  return taken;
}

std::string DirectoryRefusal(const std::string& directory, OlderFile olderFile,
                             Permissions permissions, const FileOperations& operations) {
  HeldSignals held;
  FileSizeSignalIgnored ignored;
  try {
    TryDirectory(directory, olderFile, permissions, operations);
  } catch (const SaveError& refused) {
    return refused.what();
  }
  return {};
}

}  // namespace vrx
