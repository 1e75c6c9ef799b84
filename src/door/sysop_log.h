// Where the sysop's record of a call goes: standard error, unless standard error is the
// caller's own connection (inetd hands the socket over as fd 2 too, a board's pty is
// all three), in which case syslog (LOG_DAEMON, "vrxapp"); and the --log file as well,
// where one is given. Nothing of it ever reaches the caller's screen.
#pragma once

#include <optional>
#include <string>

#include "door/call_record.h"

namespace vrx {

// Whether standard error is the same open file as one of the caller's descriptors (or
// not open at all, so that nothing may be written there).
bool StandardErrorIsCaller(int input, int output);

// Whether standard error is the caller's, decided before anything is read or written:
// not open; the same socket as standard input or output (inetd hands the caller's
// connection over as all three); or, on a door's run, the same terminal or pipe as they
// are (a board's pty, which ENiGMA½, Maximus, Mystic and WWIV make standard error too;
// ViSiON/3's one pipe for both), or a pipe beside a terminal on standard input (Synchronet
// sends what its standard-I/O doors write there to the caller as well).
bool StandardErrorIsCallerAtStart(bool doorRun);

class SysopLog {
 public:
  // Opens the log file for appending, creating it readable by its owner only (an older
  // file keeps its mode). `stderrIsCaller`: standard error is the caller's from the
  // start. Throws std::system_error naming the path.
  explicit SysopLog(const std::optional<std::string>& path, bool stderrIsCaller = false);
  ~SysopLog();
  SysopLog(const SysopLog&) = delete;
  SysopLog& operator=(const SysopLog&) = delete;

  // The caller's descriptors, once known: a standard error that is one of them is left
  // alone from then on.
  void SetCaller(int input, int output);

  // The record, one line each to standard error or syslog, and to the file.
  void Write(const CallRecord& record) const;
  // The record of a door that could not start; where standard error is the caller's
  // and the caller was told nothing yet, one plain line to it, with no word of the
  // sysop's.
  void WriteRefusal(const CallRecord& record, bool callerTold) const;

  // Standard error is the caller's: nothing of the sysop's may go there.
  bool StandardErrorIsTheCallers() const { return stderrIsCaller_; }
  // Something takes the record: standard error, the file, or a system log with a reader.
  bool RecordKept() const;

 private:
  int file_ = -1;
  bool stderrIsCaller_ = false;
};

}  // namespace vrx
