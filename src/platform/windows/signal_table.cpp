// The signal table on Windows, which has no signals from outside: the console's control
// events stand for them. Ctrl+C and Ctrl+Break are the interrupt, the window's closing
// the hang-up, log-off and shut-down the terminate; each is noted as a byte into the
// self-pipe (a socket here) from the handler's own thread, as a POSIX handler notes a
// signal, and the waits wake on it. An unhandled exception (the faults that kill a
// POSIX process) runs the restore routine and removes a half-saved file first.
#include "platform/signal_table.h"

#include "platform/crash_cleanup.h"
#include "platform/self_pipe.h"
#include "platform/signal_numbers.h"
#include "platform/windows/console_control.h"
#include "platform/windows/handles.h"
#include "platform/windows/winsock_errors.h"

#include <atomic>

namespace vrx {

namespace {

// How long a close, log-off or shut-down leaves the main thread to end the run and exit
// before the handler ends the process itself: within the some five seconds after which
// Windows would end it with a status of its own.
constexpr DWORD EndingGraceMilliseconds = 4500;

void (*restoreBeforeDying)() = nullptr;
int pipeRead = -1;
int pipeWrite = -1;
std::atomic<int> endingSignal{0};
bool handlerInstalled = false;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
bool filterInstalled = false;  // for good: a restore that is not armed does nothing

void NoteSignal(int signal) {
  char byte = static_cast<char>(signal);
  send(SocketOf(pipeWrite), &byte, 1, 0);  // a full pipe already wakes
}

void NoteEndingSignal(int signal) {
  int none = 0;
  endingSignal.compare_exchange_strong(none, signal);
  NoteSignal(signal);
}

int SignalOfControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return InterruptSignal;
    case CTRL_CLOSE_EVENT:
      return HangUpSignal;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return TerminateSignal;
    default:
      return 0;
  }
}

BOOL WINAPI OnControl(DWORD type) {
  return NoteConsoleControl(type, EndingGraceMilliseconds, EndProcessNow) ? TRUE : FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  if (restoreBeforeDying) restoreBeforeDying();
  RemoveCrashLeftovers();
  return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void EndProcessNow(unsigned status) {
  TerminateProcess(GetCurrentProcess(), status);
}

bool NoteConsoleControl(unsigned long type, unsigned long graceMilliseconds, EndProcess end) {
  int signal = SignalOfControl(type);
  if (signal == 0 || pipeWrite < 0) return false;
  NoteEndingSignal(signal);
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return true;  // the run ends itself
  Sleep(graceMilliseconds);  // the main thread's exit ends this thread here
  // The run did not end in time: what the main thread would have done, done here.
  if (restoreBeforeDying) restoreBeforeDying();
  RemoveCrashLeftovers();
  end(static_cast<unsigned>(128 + EndingSignal()));
  return true;
}

bool InstallSignalTable(void (*restore)()) {
  restoreBeforeDying = restore;
  if (pipeRead < 0) {
    PipeEnds ends;
    if (!MakeSelfPipe(ends)) return false;
    pipeRead = ends.read;
    pipeWrite = ends.write;
  }
  // Without a console (a board that starts its doors detached) there are no control
  // events, and the handler is never called.
  if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
  if (!filterInstalled) {
    previousFilter = SetUnhandledExceptionFilter(OnCrash);
    filterInstalled = true;
  }
  return true;
}

void UninstallSignalTable() {
  if (handlerInstalled) SetConsoleCtrlHandler(OnControl, FALSE);
  handlerInstalled = false;
}

int SignalWakeFd() {
  return pipeRead;
}

std::vector<int> TakeSignalsNoted() {
  std::vector<int> signals;
  char bytes[64];
  for (;;) {
    int count = recv(SocketOf(pipeRead), bytes, sizeof bytes, 0);
    if (count <= 0) break;  // WSAEWOULDBLOCK: all taken
    for (int i = 0; i < count; ++i) signals.push_back(static_cast<unsigned char>(bytes[i]));
  }
  return signals;
}

int EndingSignal() {
  return endingSignal;
}

// There are no jobs to stop: the stop signal is never noted here.
void StopJobAsTerminalStop() {}

// Nothing sends signals here: one raised is noted as if it had come.
void RaiseSignal(int signal) {
  if (pipeWrite < 0) return;
  if (signal == InterruptSignal || signal == HangUpSignal || signal == TerminateSignal) {
    NoteEndingSignal(signal);
  } else {
    NoteSignal(signal);
  }
}

}  // namespace vrx
