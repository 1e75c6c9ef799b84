// Signal handlers: a byte per signal into a non-blocking pipe, or for a crash the
// terminal restore and the default action. Nothing here allocates in a handler.
#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "terminal/terminal_restore.h"

namespace vrx {

namespace {

// clang-format off
constexpr std::array<int, 6> NotedSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
constexpr std::array<int, 6> CrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// clang-format on

int pipeRead = -1;
int pipeWrite = -1;
std::array<struct sigaction, NotedSignals.size() + CrashSignals.size()> previous{};

void NoteSignal(int signal) {
  int savedErrno = errno;
  auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t ignored = write(pipeWrite, &byte, 1);  // a full pipe already wakes
  errno = savedErrno;
}

void CrashSignal(int signal) {
  RestoreTerminal();
  // SA_RESETHAND made the action the default again; SA_NODEFER lets it strike now.
  raise(signal);
}

void Install(int signal, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, old);
}

}  // namespace

bool InstallSignalHandlers() {
  if (pipeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    pipeRead = fds[0];
    pipeWrite = fds[1];
  }
  std::size_t slot = 0;
  for (int signal : NotedSignals) Install(signal, NoteSignal, SA_RESTART, &previous[slot++]);
  for (int signal : CrashSignals) {
    Install(signal, CrashSignal, SA_RESETHAND | SA_NODEFER, &previous[slot++]);
  }
  return true;
}

void UninstallSignalHandlers() {
  std::size_t slot = 0;
  for (int signal : NotedSignals) sigaction(signal, &previous[slot++], nullptr);
  for (int signal : CrashSignals) sigaction(signal, &previous[slot++], nullptr);
}

int SignalPipeFd() {
  return pipeRead;
}

std::vector<int> TakeNotedSignals() {
  std::vector<int> signals;
  unsigned char bytes[64];
  for (;;) {
    ssize_t count = read(pipeRead, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) signals.push_back(bytes[i]);
  }
  return signals;
}

void StopAsTerminalStop() {
  sigset_t continued;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &continued, &previousMask);

  struct sigaction ours {};
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &ours);
  // The whole job stops, as it would for the terminal's own suspend character: a
  // parent waiting for us (make run) must stop too for the shell to take over.
  kill(0, SIGTSTP);
  // A plain kernel stops us before kill returns, but a process run under an emulator
  // such as valgrind may take the stop a little later: keep the default action until
  // the SIGCONT that ends the stop is in. A job without job control (an orphaned
  // process group) is never stopped; it goes on after the moment's wait.
  timespec moment{0, 200'000'000};
  while (sigtimedwait(&continued, nullptr, &moment) < 0 && errno == EINTR) {
  }
  sigaction(SIGTSTP, &ours, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace vrx
