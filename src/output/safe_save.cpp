// The safe save on POSIX: an exclusive create (never through a link), a write loop,
// fsync, close and rename. The temporary file is removed on every way out but the
// successful rename, an exception included.
#include "output/safe_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <random>
#include <utility>

namespace vrx {

SaveError::SaveError(const std::string& name, std::error_code code)
    : SaveError(name, code, code.message()) {}

SaveError::SaveError(const std::string& name, std::error_code code, const std::string& reason)
    : std::system_error(code, name), message_(name + ": " + reason) {}

FileOperations SystemFileOperations() {
  FileOperations operations;
  operations.createExclusive = [](const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  };
  operations.write = [](int fd, const char* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
  };
  operations.flush = [](int fd) { return ::fsync(fd); };
  operations.close = [](int fd) { return ::close(fd); };
  operations.rename = [](const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
  };
  operations.remove = [](const std::string& path) { return ::unlink(path.c_str()); };
  return operations;
}

namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

// The signals that end or stop the program stay pending while a save runs, so that
// no handler can run between the create and the rename or the clean-up.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

std::string TemporaryName(std::mt19937& random) {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
  std::string name(TemporaryPrefix);
  for (int i = 0; i < 10; ++i) name += Alphabet[pick(random)];
  return name + ".tmp";
}

// The temporary file from its exclusive create to its rename. Until the rename has
// succeeded, leaving the scope closes and removes it.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& directory, std::string name, const FileOperations& operations)
      : name_(std::move(name)), operations_(operations) {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = directory + "/" + TemporaryName(random);
      fd_ = operations_.createExclusive(path_);
      if (fd_ >= 0) return;
      if (errno != EEXIST) break;
    }
    throw SaveError(name_, LastError());
  }

  ~TemporaryFile() {
    if (fd_ >= 0) operations_.close(fd_);
    if (!renamed_) operations_.remove(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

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

  void FlushAndClose() {
    int flushed;
    do {
      flushed = operations_.flush(fd_);
    } while (flushed < 0 && errno == EINTR);
    if (flushed < 0) throw SaveError(name_, LastError());
    // The descriptor is gone after close whatever it reports; never close it twice.
    int fd = fd_;
    fd_ = -1;
    if (operations_.close(fd) < 0) throw SaveError(name_, LastError());
  }

  void RenameTo(const std::string& target) {
    if (operations_.rename(path_, target) < 0) throw SaveError(name_, LastError());
    renamed_ = true;
  }

 private:
  std::string name_;
  const FileOperations& operations_;
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

// Makes the rename itself durable; the file is already complete, so a directory that
// cannot be synced costs nothing but that.
void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void SaveFileSafely(const std::string& directory, const std::string& name, std::string_view content,
                    const FileOperations& operations) {
  SignalsHeld held;
  TemporaryFile temporary(directory, name, operations);
  temporary.Write(content);
  temporary.FlushAndClose();
  temporary.RenameTo(directory + "/" + name);
  SyncDirectory(directory);
}

}  // namespace vrx
