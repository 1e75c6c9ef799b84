// The record's sinks. Each line is one write, so that the lines of callers on other
// nodes appending to the same file never mix.
#include "door/sysop_log.h"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/descriptors.h"
#include "platform/sockets.h"
#include "platform/system_log.h"

namespace vrx {

namespace {

// What a caller on standard error is told when the door cannot start at all (a wrong
// option, a drop file it cannot read): the reason is the sysop's.
constexpr const char* CannotStart = "This door cannot start right now; please tell the sysop.";
// Added where nothing keeps the sysop's record (no --log it can write, no system log).
constexpr const char* NoRecordKept = " (It cannot keep its record here either.)";

// `socket`: fd may be a caller's socket, which a write must not die of when the caller
// has gone; else a plain write, as to a file.
void WriteAll(int fd, std::string_view bytes, bool socket = false) {
  while (!bytes.empty()) {
    long written = WriteSome(fd, bytes.data(), bytes.size(), socket);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the record has nowhere else to go
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool SameFile(const FileIdentity& a, int fd) {
  return IdentityOf(fd) == a;
}

// The endings a sysop should look at.
bool Important(CallEnd end) {
  return end == CallEnd::Refused || end == CallEnd::Error;
}

}  // namespace

bool StandardErrorIsCaller(int input, int output) {
  std::optional<FileIdentity> err = IdentityOf(StandardError);
  if (!err) return true;
  return SameFile(*err, input) || SameFile(*err, output);
}

// Synchronet's standard-I/O doors have the caller on a pty and standard error on a pipe
// that the board logs and sends to the caller as well.
bool PipeBesideTheCallersTerminal(int input) {
  return KindOfDescriptor(StandardError) == DescriptorKind::Pipe &&
         KindOfDescriptor(input) == DescriptorKind::Terminal;
}

bool StandardErrorIsCallerAtStart(bool doorRun) {
  std::optional<FileIdentity> err = IdentityOf(StandardError);
  if (!err) return true;
  bool sameAsCaller = SameFile(*err, StandardInput) || SameFile(*err, StandardOutput);
  if (!doorRun) return sameAsCaller && KindOfDescriptor(StandardError) == DescriptorKind::Socket;
  return sameAsCaller || PipeBesideTheCallersTerminal(StandardInput);
}

SysopLog::SysopLog(const std::optional<std::string>& path, bool stderrIsCaller)
    : stderrIsCaller_(stderrIsCaller) {
  if (stderrIsCaller_) OpenSystemLog("vrxapp");
  if (!path) return;
  // A closed standard descriptor never lends its number: the log must not pass for it.
  file_ = OpenAppendingFile(*path);
  if (file_ < 0) throw std::system_error(errno, std::generic_category(), "--log " + *path);
}

SysopLog::~SysopLog() {
  if (file_ >= 0) CloseDescriptor(file_);
  if (stderrIsCaller_) CloseSystemLog();
}

void SysopLog::SetCaller(int input, int output) {
  bool caller = StandardErrorIsCaller(input, output) || PipeBesideTheCallersTerminal(input);
  if (stderrIsCaller_ || !caller) return;
  stderrIsCaller_ = true;
  OpenSystemLog("vrxapp");
}

bool SysopLog::RecordKept() const {
  return !stderrIsCaller_ || file_ >= 0 || SystemLogListening();
}

void SysopLog::Write(const CallRecord& record) const {
  if (stderrIsCaller_) {
    WriteSystemLog(Important(record.end), CallRecordText(record));
  } else {
    WriteAll(StandardError, "vrxapp: " + CallRecordLine(record) + "\n");
  }
  if (file_ >= 0) WriteAll(file_, CallRecordLine(record) + "\n");
}

void SysopLog::WriteRefusal(const CallRecord& record, bool callerTold) const {
  Write(record);
  if (!stderrIsCaller_ || callerTold) return;
  WriteAll(StandardError, std::string(CannotStart) + (RecordKept() ? "" : NoRecordKept) + "\r\n",
           true);
}

}  // namespace vrx
