// The built program on a pseudo-terminal of 80 by 25, driven by a benchmark: keys are
// written to the master side, everything the program writes is read back with the
// time it arrived, and the child's CPU time can be read while it runs.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vrx::bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Chunk {
  Clock::time_point at;
  std::string bytes;
};

std::size_t ByteCount(const std::vector<Chunk>& chunks);

struct ExitReport {
  bool exited = false;  // false: still running when the wait gave up
  int status = 0;       // as waitpid gives it
  rusage usage{};
};

class PtySession {
 public:
  // Starts `program` in `directory` with TERM set to `term` and COLORTERM to
  // `colorTerm` (unset when empty).
  PtySession(const std::filesystem::path& program, const std::filesystem::path& directory,
             const std::string& term, const std::string& colorTerm = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // From now on each status request the program writes ("ESC [ 5 n", the mark behind a
  // frame) is answered ("ESC [ 0 n") as soon as it is read, as a terminal answers it.
  void AnswerStatusRequests() { answers_ = true; }
  // The status requests read so far, and the bytes of the answers written.
  std::size_t StatusRequests() const { return requests_; }
  std::size_t AnswerBytes() const { return answerBytes_; }

  Clock::time_point Started() const { return started_; }
  pid_t Pid() const { return pid_; }

  // Returns the moment the last byte left.
  Clock::time_point Write(std::string_view bytes);

  // The next chunk (at most `most` bytes), or an empty one with `at` unset after
  // `timeout`.
  Chunk ReadChunk(milliseconds timeout, std::size_t most = 65536);
  // Reads until nothing arrived for `quiet`, or `limit` has passed.
  std::vector<Chunk> ReadUntilQuiet(milliseconds quiet, milliseconds limit);
  // Reads until the output since the call contains `marker` (then until `quiet`), or
  // `limit` has passed. Screens are recognised by texts they show in one colour.
  std::vector<Chunk> ReadUntilShown(std::string_view marker, milliseconds quiet,
                                    milliseconds limit);
  // Reads everything that arrives for `duration`.
  std::vector<Chunk> ReadFor(milliseconds duration);

  // The program's peak resident memory so far in kB (VmHWM), 0 once it has ended. The
  // rusage of its end would count the benchmark's pages the child held before exec.
  long PeakResidentKb() const;

  // CPU time (user + system) the child has used so far.
  std::chrono::nanoseconds CpuTime() const;

  // Waits for the child to end, reading (and dropping into `tail`) what it still writes.
  // `peakKb`, when given, gets the highest VmHWM seen while waiting.
  ExitReport Wait(milliseconds timeout, std::vector<Chunk>* tail = nullptr, long* peakKb = nullptr);

 private:
  void CountRequests(const std::string& bytes);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool closed_ = false;  // the child's side of the pty is gone
  Clock::time_point started_;
  bool answers_ = false;
  std::string lastRead_;  // the end of what was read, where a request may be cut off
  std::size_t requests_ = 0;
  std::size_t answerBytes_ = 0;
};

}  // namespace vrx::bench
