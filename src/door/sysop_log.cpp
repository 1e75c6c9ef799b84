// The record's sinks. Each line is one write, so that the lines of callers on other
// nodes appending to the same file never mix. A write is made with the file size
// limit's signal and the broken pipe's ignored, so that a full file or a closed reader
// fails the write instead of ending the program before the record is out.
#include "door/sysop_log.h"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/descriptors.h"
#include "platform/held_signals.h"
#include "platform/safe_open.h"
#include "platform/sockets.h"
#include "platform/system_log.h"

namespace vrx {

namespace {

// What a caller on standard error is told when the door cannot start at all (a wrong
// option, a drop file it cannot read): the reason is the sysop's.
constexpr const char* CannotStart = "This door cannot start right now; please tell the sysop.";
// Added where nothing keeps the sysop's record (no --log it can write, no system log).
constexpr const char* NoRecordKept = " (It cannot keep its record here either.)";

// 0 when all of it was written, else the error. `socket`: fd may be a caller's socket,
// which a write must not die of when the caller has gone; else a plain write, as to a
// file.
int WriteAll(int fd, std::string_view bytes, bool socket = false) {
  while (!bytes.empty()) {
    long written = WriteSome(fd, bytes.data(), bytes.size(), socket);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

std::string Reason(int error) {
  return std::generic_category().message(error);
}

bool SameFile(const FileIdentity& a, int fd) {
  return IdentityOf(fd) == a;
}

// The endings a sysop should look at.
bool Important(CallEnd end) {
  return end == CallEnd::Refused || end == CallEnd::Error;
}

// Why the file at `path` was not taken for the log.
std::string LogProblem(const std::string& path, const AppendingFile& file) {
  std::string problem = "--log " + path + ": ";
  if (file.kind == FileKind::SymbolicLink) {
    return problem + "is a symbolic link, which the log never follows";
  }
  if (file.kind) return problem + "is " + FileKindName(*file.kind) + ", not a regular file";
  return problem + Reason(file.error);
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
    : path_(path), stderrIsCaller_(stderrIsCaller) {
  if (stderrIsCaller_) OpenSystemLog("vrxapp");
  if (!path) return;
  // A closed standard descriptor never lends its number: the log must not pass for it.
  AppendingFile file = OpenAppendingFile(*path);
  file_ = file.fd;
  if (file_ < 0) problem_ = LogProblem(*path, file);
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

void SysopLog::Report(const std::string& line, bool standardErrorTookTheRecord) const {
  if (standardErrorTookTheRecord && WriteAll(StandardError, "vrxapp: " + line + "\n") == 0) {
    return;
  }
  OpenSystemLog("vrxapp");
  WriteSystemLog(true, line);
}

void SysopLog::Write(const CallRecord& record) const {
  FileSizeSignalIgnored fileSizeIgnored;
  BrokenPipeSignalIgnored brokenPipeIgnored;
  bool onStandardError = false;
  if (stderrIsCaller_) {
    WriteSystemLog(Important(record.end), CallRecordText(record));
  } else if (int error = WriteAll(StandardError, "vrxapp: " + CallRecordLine(record) + "\n");
             error != 0) {
    OpenSystemLog("vrxapp");
    WriteSystemLog(Important(record.end), CallRecordText(record));
    WriteSystemLog(true, "standard error cannot take the record: " + Reason(error));
  } else {
    onStandardError = true;
  }
  if (file_ < 0) return;
  if (int error = WriteAll(file_, CallRecordLine(record) + "\n"); error != 0) {
    Report("--log " + *path_ + ": the record could not be appended: " + Reason(error),
           onStandardError);
  }
}

void SysopLog::WriteRefusal(const CallRecord& record, bool callerTold) const {
  Write(record);
  if (!stderrIsCaller_ || callerTold) return;
  BrokenPipeSignalIgnored brokenPipeIgnored;  // the caller may be gone already
  WriteAll(StandardError, std::string(CannotStart) + (RecordKept() ? "" : NoRecordKept) + "\r\n",
           true);
}

}  // namespace vrx
