// Signal handlers by sigaction: a byte per signal into a non-blocking pipe, or for a
// dying signal the terminal restore, the clean-up and the default action. Nothing here allocates
// in a handler. The ending signals interrupt a blocked call instead of restarting it,
// so that a terminal that takes no output cannot keep the program from ending.
#include "platform/signal_table.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/crash_cleanup.h"
#include "platform/posix/signal_waits.h"
#include "platform/self_pipe.h"

namespace vrx {

namespace {

enum class Meaning {
  End,       // noted; the run ends with 128 + the signal
  Resize,    // noted; the size is read again
  Stop,      // noted; the terminal is put back and the job stops
  Continue,  // noted; the job goes on in the foreground
  Ignore,    // the call that caused it fails instead
  Die,       // the terminal put back, then the default action
};

struct SignalMeaning {
  int signal;
  Meaning meaning;
};

// clang-format off
// The real-time signals follow the table; they all die.
constexpr SignalMeaning Meanings[] = {
  {SIGINT,    Meaning::End},
  {SIGTERM,   Meaning::End},
  {SIGHUP,    Meaning::End},
  {SIGWINCH,  Meaning::Resize},
  {SIGTSTP,   Meaning::Stop},
  {SIGCONT,   Meaning::Continue},
  {SIGPIPE,   Meaning::Ignore},    // the terminal or a pipe is gone: EPIPE
  {SIGXFSZ,   Meaning::Ignore},    // the file size limit: EFBIG
  {SIGQUIT,   Meaning::Die},
  {SIGSEGV,   Meaning::Die},
  {SIGBUS,    Meaning::Die},
  {SIGFPE,    Meaning::Die},
  {SIGILL,    Meaning::Die},
  {SIGABRT,   Meaning::Die},
  {SIGTRAP,   Meaning::Die},
  {SIGSYS,    Meaning::Die},
  {SIGUSR1,   Meaning::Die},
  {SIGUSR2,   Meaning::Die},
  {SIGALRM,   Meaning::Die},
  {SIGXCPU,   Meaning::Die},
  {SIGVTALRM, Meaning::Die},
  {SIGPROF,   Meaning::Die},
  {SIGIO,     Meaning::Die},
#ifdef SIGPWR
  {SIGPWR,    Meaning::Die},
#endif
#ifdef SIGSTKFLT
  {SIGSTKFLT, Meaning::Die},
#endif
};
// clang-format on

// A stack for the dying handlers, so that even a stack overflow can put the terminal back.
constexpr std::size_t AlternateStackSize = 64 * 1024;
alignas(16) char alternateStack[AlternateStackSize];

void (*restoreBeforeDying)() = nullptr;
int pipeRead = -1;
int pipeWrite = -1;
volatile std::sig_atomic_t endingSignal = 0;

// Each signal whose handler is ours, with the action it had before. A list, not an
// array by signal number: NSIG is no bound on the numbers (FreeBSD's is 32, its
// real-time signals 65 … 126), and glibc's SIGRTMAX is known only at run time.
struct Replaced {
  int signal;
  struct sigaction before;
};
std::vector<Replaced> replaced;

bool IsReplaced(int signal) {
  for (const Replaced& entry : replaced) {
    if (entry.signal == signal) return true;
  }
  return false;
}

void NoteSignal(int signal) {
  int savedErrno = errno;
  auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t ignored = write(pipeWrite, &byte, 1);  // a full pipe already wakes
  errno = savedErrno;
}

void NoteEndingSignal(int signal) {
  if (endingSignal == 0) endingSignal = signal;
  NoteSignal(signal);
}

void DieBySignal(int signal) {
  if (restoreBeforeDying) restoreBeforeDying();
  RemoveCrashLeftovers();
  // SA_RESETHAND made the action the default again; SA_NODEFER lets it strike now.
  raise(signal);
}

struct Handling {
  void (*handler)(int);
  int flags;
};

Handling HandlingOf(Meaning meaning) {
  switch (meaning) {
    case Meaning::End:
      return {NoteEndingSignal, 0};
    case Meaning::Stop:
      return {NoteSignal, 0};
    case Meaning::Resize:
    case Meaning::Continue:
      return {NoteSignal, SA_RESTART};
    case Meaning::Ignore:
      return {SIG_IGN, 0};
    case Meaning::Die:
      break;
  }
  return {DieBySignal, static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK)};
}

// Installed again, a handler keeps the action from before the first time.
void Install(int signal, Meaning meaning) {
  Handling handling = HandlingOf(meaning);
  struct sigaction action {};
  action.sa_handler = handling.handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handling.flags;
  Replaced entry{signal, {}};
  // A signal the system keeps for itself (a debugger's, an emulator's) is left alone.
  if (sigaction(signal, &action, &entry.before) != 0 || IsReplaced(signal)) return;
  replaced.push_back(entry);
}

void InstallAlternateStack() {
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
}

}  // namespace

bool InstallSignalTable(void (*restore)()) {
  restoreBeforeDying = restore;
  if (pipeRead < 0) {
    PipeEnds ends;
    if (!MakeSelfPipe(ends)) return false;
    pipeRead = ends.read;
    pipeWrite = ends.write;
  }
  InstallAlternateStack();
  SignalRange realtime = RealtimeSignals();
  for (const SignalMeaning& entry : Meanings) Install(entry.signal, entry.meaning);
  for (int signal = realtime.first; signal <= realtime.last; ++signal)
    Install(signal, Meaning::Die);
  return true;
}

void UninstallSignalTable() {
  for (const Replaced& entry : replaced) {
    if (entry.signal == SIGPIPE || entry.signal == SIGXFSZ) continue;
    sigaction(entry.signal, &entry.before, nullptr);
  }
  replaced.clear();
}

int SignalWakeFd() {
  return pipeRead;
}

std::vector<int> TakeSignalsNoted() {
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

int EndingSignal() {
  return endingSignal;
}

void StopJobAsTerminalStop() {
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
  TakeHeldContinue(std::chrono::milliseconds(200));
  sigaction(SIGTSTP, &ours, nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

void RaiseSignal(int signal) {
  raise(signal);
}

}  // namespace vrx
