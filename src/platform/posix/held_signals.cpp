// The held signals and the ignored file size signal, by the signal mask and sigaction.
#include "platform/held_signals.h"

#include <csignal>
#include <initializer_list>
#include <new>

namespace vrx {

namespace {

using Action = struct sigaction;

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= alignof(std::max_align_t));
static_assert(sizeof(struct sigaction) <= 256 &&
              alignof(struct sigaction) <= alignof(std::max_align_t));

const struct sigaction& Ignore() {
  static const struct sigaction ignore = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return action;
  }();
  return ignore;
}

// Every signal but the faults a step itself can cause.
sigset_t FromOutside() {
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
  return held;
}

}  // namespace

HeldSignals::HeldSignals() {
  sigset_t held = FromOutside();
  pthread_sigmask(SIG_BLOCK, &held, new (before_) sigset_t);
}

void HoldSignalsToTheEnd() {
  sigset_t held = FromOutside();
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

HeldSignals::~HeldSignals() {
  pthread_sigmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(before_)), nullptr);
}

BrokenPipeSignalIgnored::BrokenPipeSignalIgnored() {
  ::sigaction(SIGPIPE, &Ignore(), new (before_) Action{});
}

BrokenPipeSignalIgnored::~BrokenPipeSignalIgnored() {
  ::sigaction(SIGPIPE, std::launder(reinterpret_cast<Action*>(before_)), nullptr);
}

TerminalStopHeld::TerminalStopHeld() {
  sigset_t terminalOutput;
  sigemptyset(&terminalOutput);
  sigaddset(&terminalOutput, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &terminalOutput, new (before_) sigset_t);
}

TerminalStopHeld::~TerminalStopHeld() {
  pthread_sigmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(before_)), nullptr);
}

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  ::sigaction(SIGXFSZ, &Ignore(), new (before_) Action{});
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
  ::sigaction(SIGXFSZ, &Ignore(), nullptr);  // an ignored signal is no longer pending
  ::sigaction(SIGXFSZ, std::launder(reinterpret_cast<Action*>(before_)), nullptr);
}

}  // namespace vrx
