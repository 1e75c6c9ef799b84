// What the signal table's console control handler does with an event, reachable by the
// tests without a console: the event noted as its signal and, for an event after which
// Windows ends the process, the wait that gives the program its time to put things back.
#pragma once

namespace vrx {

// Notes the control event `type` (CTRL_C_EVENT...) as its signal, then waits up to
// `graceMilliseconds` where Windows ends the process once the handler returns. False for
// an event that is not the table's.
bool NoteConsoleControl(unsigned long type, unsigned long graceMilliseconds);

}  // namespace vrx
