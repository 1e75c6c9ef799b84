// The safe save over the platform's file operations: an unnamed file, a write loop,
// a flush, a link under the name or a temporary one and rename; or where there are no
// unnamed files, an exclusive create (never through a link), the same writes, close
// and rename. Where an older file
// is kept, linkat (or link of the named temporary file) tries each name in turn and
// never replaces one. A named temporary file is removed on every way out but the
// successful rename, an exception and a dying signal included. Every call is made
// relative to the held folder.
#include "output/safe_save.h"

#include <cerrno>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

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

void FailInAppendOnly(const HeldFolder& folder, const std::string& name) {
  if (IsAppendOnlyDirectory(folder)) {
    throw SaveError(name, std::make_error_code(std::errc::operation_not_permitted));
  }
}

bool HasNoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A folder that could not be held fails the save with the reason it could not.
void FailUnlessHeld(const HeldFolder& folder, const std::string& name) {
  if (!folder.Held()) throw SaveError(name, {folder.Error(), std::generic_category()});
}

// A folder removed while it was held fails each call with an error of the call's own
// (O_TMPFILE's is EPERM): the save says what happened instead.
template <typename Body>
auto SayingWhetherRemoved(const HeldFolder& folder, const std::string& name, Body body) {
  try {
    return body();
  } catch (const SaveError&) {
    if (!folder.Removed()) throw;
    throw SaveError(name, std::make_error_code(std::errc::no_such_file_or_directory),
                    "the folder " + folder.Path() + " was removed (" +
                        std::generic_category().message(ENOENT) + ")");
  }
}

// Tries fresh temporary names in the folder until `create` takes one that was free.
// Returns create's result; name holds the name it was given. A dying program removes
// the name from just before it is made: no moment is left in which it would stay.
template <typename Create>
int UnderAFreeTemporaryName(const HeldFolder& folder, std::string& name, Create create) {
  std::mt19937 random(std::random_device{}());
  int result = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryFileName(random);
    RemoveOnCrash(folder, name);
    result = create(name);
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

// A name in the folder that goes again unless it is renamed over the target: on
// leaving the scope, and should the program die by a signal meanwhile.
class TemporaryName {
 public:
  TemporaryName(const HeldFolder& folder, std::string name, const FileOperations& operations)
      : folder_(folder), name_(std::move(name)), operations_(operations) {
    RemoveOnCrash(folder_, name_);
  }
  ~TemporaryName() {
    if (renamed_) return;
    operations_.remove(folder_, name_);
    KeepOnCrash();
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  const std::string& Name() const { return name_; }

  void RenameTo(const std::string& target) {
    if (operations_.rename(folder_, name_, target) < 0) throw SaveError(target, LastError());
    KeepOnCrash();
    renamed_ = true;
  }

 private:
  const HeldFolder& folder_;
  std::string name_;
  const FileOperations& operations_;
  bool renamed_ = false;
};

// A named temporary file in the folder, created empty with the mode a save gives.
int CreateTemporaryFile(const HeldFolder& folder, const std::string& name, std::string& temporary,
                        Permissions permissions, const FileOperations& operations) {
  FailInAppendOnly(folder, name);
  int fd = UnderAFreeTemporaryName(folder, temporary, [&](const std::string& free) {
    return operations.createExclusive(folder, free, CreateMode(permissions));
  });
  if (fd < 0) throw SaveError(name, LastError());
  return fd;
}

// ASCII letters in upper case: a listing's names as a file system that folds case
// would match them.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// The names the folder holds now, folded; none where it cannot be listed (each name is
// then tried in turn).
std::unordered_set<std::string> NamesTaken(const HeldFolder& folder,
                                           const FileOperations& operations) {
  std::vector<std::string> listed;
  if (operations.listNames(folder, listed) < 0) return {};
  std::unordered_set<std::string> taken;
  for (std::string& name : listed) taken.insert(Folded(std::move(name)));
  return taken;
}

// Gives the file the first free name of `names` with `link` (name → 0, or -1 and
// errno); a name the listing holds is passed over untried, and one taken since (EEXIST)
// passes to the next. Returns the name given.
template <typename Link>
std::string LinkUnderFreeName(const HeldFolder& folder, const NameSpace& names,
                              const FileOperations& operations, Link link) {
  const std::string first = names.name(0);
  const std::unordered_set<std::string> taken = NamesTaken(folder, operations);
  for (std::size_t index = 0; index < names.size; ++index) {
    std::string name = names.name(index);
    if (taken.count(Folded(name)) != 0) continue;
    if (link(name) == 0) return name;
    if (errno != EEXIST) throw SaveError(first, LastError());
  }
  throw SaveError(first, std::make_error_code(std::errc::file_exists),
                  "all " + std::to_string(names.size) + " names up to " +
                      names.name(names.size - 1) + " are taken");
}

// The content is complete and on the disk before the file has any name. A free name
// is taken at once; a taken one is replaced by way of a temporary name, the one moment
// a copy can be left behind (a SIGKILL between the link and the rename).
void SaveThroughUnnamedFile(OpenFile& file, const HeldFolder& folder, const std::string& name,
                            std::string_view content, const FileOperations& operations) {
  file.Fill(content);
  if (operations.link(file.Fd(), folder, name) == 0) return;
  if (errno != EEXIST) throw SaveError(name, LastError());
  FailInAppendOnly(folder, name);
  std::string free;
  int linked = UnderAFreeTemporaryName(folder, free, [&](const std::string& temporary) {
    return operations.link(file.Fd(), folder, temporary);
  });
  if (linked < 0) throw SaveError(name, LastError());
  TemporaryName temporary(folder, free, operations);
  temporary.RenameTo(name);
}

void SaveThroughNamedFile(const HeldFolder& folder, const std::string& name,
                          std::string_view content, const FileOperations& operations,
                          Permissions permissions) {
  std::string free;
  OpenFile file(CreateTemporaryFile(folder, name, free, permissions, operations), name, operations);
  TemporaryName temporary(folder, free, operations);
  file.SetPermissions(permissions);
  file.Fill(content);
  file.Close();
  temporary.RenameTo(name);
}

// The named temporary file gets its second name, the one kept; the temporary name
// goes on leaving the scope. A SIGKILL between the two leaves the copy.
std::string SaveThroughNamedFileUnderFreeName(const HeldFolder& folder, const NameSpace& names,
                                              std::string_view content,
                                              const FileOperations& operations,
                                              Permissions permissions) {
  const std::string first = names.name(0);
  std::string free;
  OpenFile file(CreateTemporaryFile(folder, first, free, permissions, operations), first,
                operations);
  TemporaryName temporary(folder, free, operations);
  file.SetPermissions(permissions);
  file.Fill(content);
  file.Close();
  return LinkUnderFreeName(folder, names, operations, [&](const std::string& target) {
    return operations.linkName(folder, temporary.Name(), target);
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
void TryDirectory(const HeldFolder& folder, OlderFile olderFile, Permissions permissions,
                  const FileOperations& operations) {
  const std::string& path = folder.Path();
  FailUnlessHeld(folder, path);
  const std::string content(TrialBytes, '\0');
  int fd = operations.createUnnamed(folder, CreateMode(permissions));
  if (fd >= 0) {
    OpenFile file(fd, path, operations);
    file.SetPermissions(permissions);
    file.Fill(content);
    file.Close();
    return;
  }
  if (!HasNoUnnamedFiles(errno)) throw SaveError(path, LastError());
  std::string free;
  OpenFile file(CreateTemporaryFile(folder, path, free, permissions, operations), path, operations);
  TemporaryName temporary(folder, free, operations);
  file.SetPermissions(permissions);
  file.Fill(content);
  file.Close();
  if (olderFile == OlderFile::Replaced) return;
  // A file system without hard links could never give a kept file its name.
  std::string second;
  int linked = UnderAFreeTemporaryName(folder, second, [&](const std::string& name) {
    return operations.linkName(folder, free, name);
  });
  if (linked < 0) {
    std::error_code error = LastError();
    throw SaveError(path, error,
                    "a file cannot be given a second name here (a hard link): " + error.message());
  }
  operations.remove(folder, second);
  KeepOnCrash();
  RemoveOnCrash(folder, free);
}

}  // namespace

// Signals from outside stay pending while a save runs, so that no handler can run
// between the first call and the rename or the clean-up.
void SaveFileSafely(const HeldFolder& folder, const std::string& name, std::string_view content,
                    const FileOperations& operations, Permissions permissions) {
  FailUnlessHeld(folder, name);
  HeldSignals held;
  SayingWhetherRemoved(folder, name, [&] {
    int fd = operations.createUnnamed(folder, CreateMode(permissions));
    if (fd >= 0) {
      OpenFile file(fd, name, operations);
      file.SetPermissions(permissions);
      // Closed on leaving the scope: the file is on the disk and in place by then, and a
      // close that complains cannot undo that.
      SaveThroughUnnamedFile(file, folder, name, content, operations);
    } else if (HasNoUnnamedFiles(errno)) {
      SaveThroughNamedFile(folder, name, content, operations, permissions);
    } else {
      throw SaveError(name, LastError());
    }
  });
  SyncDirectory(folder);
}

std::string SaveFileUnderFreeName(const HeldFolder& folder, const NameSpace& names,
                                  std::string_view content, const FileOperations& operations,
                                  Permissions permissions) {
  const std::string first = names.name(0);
  FailUnlessHeld(folder, first);
  HeldSignals held;
  std::string taken = SayingWhetherRemoved(folder, first, [&] {
    int fd = operations.createUnnamed(folder, CreateMode(permissions));
    if (fd >= 0) {
      OpenFile file(fd, first, operations);
      file.SetPermissions(permissions);
      file.Fill(content);
      return LinkUnderFreeName(folder, names, operations, [&](const std::string& target) {
        return operations.link(file.Fd(), folder, target);
      });
    }
    if (HasNoUnnamedFiles(errno)) {
      return SaveThroughNamedFileUnderFreeName(folder, names, content, operations, permissions);
    }
    throw SaveError(first, LastError());
  });
  SyncDirectory(folder);
  return taken;
}

std::string DirectoryRefusal(const HeldFolder& folder, OlderFile olderFile, Permissions permissions,
                             const FileOperations& operations) {
  HeldSignals held;
  FileSizeSignalIgnored ignored;
  try {
    SayingWhetherRemoved(folder, folder.Path(),
                         [&] { TryDirectory(folder, olderFile, permissions, operations); });
  } catch (const SaveError& refused) {
    return refused.what();
  }
  return {};
}

}  // namespace vrx
