// The signals the program gives a meaning, by the numbers its exit statuses are made
// of (128 + the number, as a shell reports a signal's ending): the system's own where
// it has signals, and Linux's numbers where it has none of these (Windows, whose
// console control events stand for the endings).
#pragma once

#include <csignal>
#include <string>

namespace vrx {

#ifdef _WIN32
inline constexpr int HangUpSignal = 1;       // the window closed; the caller hung up
inline constexpr int InterruptSignal = 2;    // Ctrl+C, Ctrl+Break
inline constexpr int TerminateSignal = 15;   // log-off, shut-down, a stop from outside
inline constexpr int ContinueSignal = 18;    // never sent
inline constexpr int StopSignal = 20;        // never sent
inline constexpr int WindowSizeSignal = 28;  // never sent: the console's events tell
#else
inline constexpr int HangUpSignal = SIGHUP;
inline constexpr int InterruptSignal = SIGINT;
inline constexpr int TerminateSignal = SIGTERM;
inline constexpr int ContinueSignal = SIGCONT;
inline constexpr int StopSignal = SIGTSTP;
inline constexpr int WindowSizeSignal = SIGWINCH;
#endif

// How a signal's ending (on Windows, the console event or hang-up that stands for one) is
// told: a hang-up, as a connection's end is, or a stop from outside, named by its number;
// the exit status is 128 + the number, as a shell reports it.
struct SignalEnding {
  bool hungUp = false;
  int status = 0;
  std::string reason;  // "signal 15"; none for a hang-up
};

inline SignalEnding EndingOfSignal(int signal) {
  bool hungUp = signal == HangUpSignal;
  return {hungUp, 128 + signal, hungUp ? "" : "signal " + std::to_string(signal)};
}

}  // namespace vrx
