// What the console's control handlers do with an event, reachable by the tests without
// a console and without ending the test. Windows ends the process once a handler returns
// from a close, log-off or shut-down, or after a time-out of its own (some five seconds
// for a close, as Windows behaves; its documentation gives no figure). A handler that
// returned at once would race the main thread: the process would end with the system's
// status rather than the ending's, a half-saved file left behind. So neither handler
// returns from those events: each gives the main thread most of that time to end its run
// and exit with the ending's status (the exit ends the waiting handler with it), and
// where it has not, puts back what it can, removes a half-saved file and ends the
// process itself with that status.
#pragma once

namespace vrx {

// Ends the process with `status` at once, by TerminateProcess: nothing of the process
// runs any more, so no lock that a stuck thread holds can keep it alive. The tests give
// a function of their own.
using EndProcess = void (*)(unsigned status);
void EndProcessNow(unsigned status);

// The door's handler (the signal table's): notes the control event `type` (CTRL_C_EVENT...)
// as its signal, which wakes the waits; after a close, log-off or shut-down it then waits
// `graceMilliseconds` and, should the process still run, runs the restore routine, removes
// a half-saved file and ends with 128 + the signal. False for an event that is not the
// table's, or before the table is installed.
bool NoteConsoleControl(unsigned long type, unsigned long graceMilliseconds, EndProcess end);

// The console window's handler: notes `type` for the window's wait; after a close, log-off
// or shut-down it then waits up to `graceMilliseconds` for ConsoleEndingDone and ends the
// process with the status given there, or, where that did not come, puts the console back,
// removes a half-saved file and ends with 128 + the event's signal number. False for an
// event it does not take.
bool TakeConsoleControl(unsigned long type, unsigned long graceMilliseconds, EndProcess end);

}  // namespace vrx
