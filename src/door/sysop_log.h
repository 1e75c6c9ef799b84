// Where the sysop's record of a call goes: standard error, unless standard error is the
// caller's own connection (inetd hands the socket over as fd 2 too, a board's pty is
// all three), in which case syslog (LOG_DAEMON, "vrxapp"); and the --log file as well,
// where one is given. Nothing of it ever reaches the caller's screen. A record that
// cannot be written is said so: a --log file that cannot take it on standard error, or
// syslog where that is the caller's or cannot take it either; a standard error that
// cannot take the record gives it to syslog instead.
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
  // file keeps its mode). Only a regular file is taken, never through a link, and the
  // open never waits; Problem() says why a file was not taken. `stderrIsCaller`:
  // standard error is the caller's from the start.
  explicit SysopLog(const std::optional<std::string>& path, bool stderrIsCaller = false);
  ~SysopLog();
  SysopLog(const SysopLog&) = delete;
  SysopLog& operator=(const SysopLog&) = delete;

  // Why the --log file cannot be used ("--log PATH: is a FIFO, not a regular file"), or
  // none. The record then goes to standard error or syslog alone.
  const std::optional<std::string>& Problem() const { return problem_; }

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
  // A line about the record itself, where the sysop sees it.
  void Report(const std::string& line, bool standardErrorTookTheRecord) const;

  std::optional<std::string> path_;
  std::optional<std::string> problem_;
  int file_ = -1;
  bool stderrIsCaller_ = false;
};

}  // namespace vrx
