// The worker's last word before an unexpected end: a Fault frame with what
// ended it and the entry point of the plug-in being called, written straight
// to the supervisor's pipe by
//   - the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (which
//     then end the process with the signal, as without them; the detail
//     is the signal's number),
//   - the terminate handler (an exception that escaped: its what()),
//   - an atexit handler (exit() called before the run was over).
// The supervisor takes the status itself from the operating system; the
// frame adds only what the worker alone knows.
#pragma once

#include <cstdint>

// Installs the handlers; out is the pipe to the supervisor. In a worker that
// is a copy of its supervisor's process (copy), exit() called before the run
// is over also ends the process at once after its frame, with the status
// given to exit(), so that the exit handlers and destructors of the
// supervisor's objects, which the copy holds too, are not run there.
void InstallFatalEndHandlers(intptr_t out, bool copy = false);
// A function that writes, from a signal handler too, what must reach the
// supervisor before the Fault frame (the latest progress).
void SetBeforeFault(void (*before)());
// The run is over: exit() is expected from now on.
void MarkRunOver();
