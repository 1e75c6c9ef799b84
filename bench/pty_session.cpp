// forkpty, a non-blocking master side read with poll(2), and the child's CPU clock.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace vrx::bench {

std::size_t ByteCount(const std::vector<Chunk>& chunks) {
  std::size_t total = 0;
  for (const Chunk& chunk : chunks) total += chunk.bytes.size();
  return total;
}

namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void ExecProgram(const std::filesystem::path& program,
                              const std::filesystem::path& directory, const std::string& term,
                              const std::string& colorTerm) {
  if (chdir(directory.c_str()) != 0) _exit(126);
  setenv("TERM", term.c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LINES");  // the pty's own size counts
  unsetenv("COLUMNS");
  if (colorTerm.empty()) {
    unsetenv("COLORTERM");
  } else {
    setenv("COLORTERM", colorTerm.c_str(), 1);
  }
  execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

PtySession::PtySession(const std::filesystem::path& program, const std::filesystem::path& directory,
                       const std::string& term, const std::string& colorTerm) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) ThrowErrno("forkpty");
  if (pid_ == 0) ExecProgram(program, directory, term, colorTerm);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

Clock::time_point PtySession::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && errno != EAGAIN && errno != EINTR) ThrowErrno("write to pty");
    if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return Clock::now();
}

Chunk PtySession::ReadChunk(milliseconds timeout, std::size_t most) {
  pollfd ready{master_, POLLIN, 0};
  int count = poll(&ready, 1, static_cast<int>(timeout.count()));
  if (count <= 0 || !(ready.revents & (POLLIN | POLLHUP))) return {};
  char buffer[65536];
  ssize_t got = read(master_, buffer, std::min(sizeof buffer, most));
  Clock::time_point at = Clock::now();
  if (got <= 0) {  // EIO once the child has closed its side
    closed_ = true;
    return {};
  }
  std::string bytes(buffer, static_cast<std::size_t>(got));
  CountRequests(bytes);
  return {at, std::move(bytes)};
}

void PtySession::CountRequests(const std::string& bytes) {
  static constexpr std::string_view Request = "\x1b[5n", Answer = "\x1b[0n";
  std::string seen = lastRead_ + bytes;
  for (std::size_t at = seen.find(Request); at != std::string::npos;
       at = seen.find(Request, at + 1)) {
    ++requests_;
    if (!answers_) continue;
    Write(Answer);
    answerBytes_ += Answer.size();
  }
  // Enough to hold a request cut off at the end, but none counted already.
  std::size_t keep = std::min(seen.size(), Request.size() - 1);
  lastRead_ = seen.substr(seen.size() - keep);
}

std::vector<Chunk> PtySession::ReadUntilQuiet(milliseconds quiet, milliseconds limit) {
  std::vector<Chunk> chunks;
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    Chunk chunk = ReadChunk(std::min(quiet, left));
    if (chunk.bytes.empty()) break;
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

std::vector<Chunk> PtySession::ReadUntilShown(std::string_view marker, milliseconds quiet,
                                              milliseconds limit) {
  std::vector<Chunk> chunks;
  std::string seen;
  auto deadline = Clock::now() + limit;
  while (seen.find(marker) == std::string::npos && Clock::now() < deadline) {
    Chunk chunk = ReadChunk(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
    if (chunk.bytes.empty() && closed_) break;
    if (chunk.bytes.empty()) continue;
    seen += chunk.bytes;
    chunks.push_back(std::move(chunk));
  }
  if (seen.find(marker) == std::string::npos) {
    throw std::runtime_error("the program never showed \"" + std::string(marker) + "\"");
  }
  for (Chunk& chunk : ReadUntilQuiet(quiet, limit)) chunks.push_back(std::move(chunk));
  return chunks;
}

std::vector<Chunk> PtySession::ReadFor(milliseconds duration) {
  std::vector<Chunk> chunks;
  auto deadline = Clock::now() + duration;
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    Chunk chunk =
        ReadChunk(std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1));
    if (!chunk.bytes.empty()) chunks.push_back(std::move(chunk));
  }
  return chunks;
}

std::chrono::nanoseconds PtySession::CpuTime() const {
  clockid_t clock;
  timespec spent{};
  if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &spent) != 0) {
    throw std::runtime_error("the child's CPU clock cannot be read");
  }
  return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

long PtySession::PeakResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

ExitReport PtySession::Wait(milliseconds timeout, std::vector<Chunk>* tail, long* peakKb) {
  ExitReport report;
  auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (peakKb) *peakKb = std::max(*peakKb, PeakResidentKb());
    pid_t done = wait4(pid_, &report.status, WNOHANG, &report.usage);
    if (done == pid_) {
      reaped_ = true;
      report.exited = true;
      break;
    }
    // The peak may come in the program's last moments: it is read as often as it can.
    Chunk chunk = ReadChunk(milliseconds(peakKb ? 0 : 2));
    if (tail && !chunk.bytes.empty()) tail->push_back(std::move(chunk));
  }
  // Whatever was still in the pty after the exit.
  for (Chunk chunk = ReadChunk(milliseconds(0)); !chunk.bytes.empty();
       chunk = ReadChunk(milliseconds(0))) {
    if (tail) tail->push_back(std::move(chunk));
  }
  return report;
}

}  // namespace vrx::bench
