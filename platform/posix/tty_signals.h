// The signals the terminal driver notes and the pipe that wakes its wait for input. The
// handlers only note; the console acts on what was noted at its safe points
// (ttyTakeSignal). For the POSIX terminal driver only.
#pragma once

// Notes every signal that would end the run unnoticed and leave the terminal raw. SIGPIPE and
// SIGXFSZ are ignored: their writes fail with an error instead.
void startNotingSignals();
// A signal has been noted that gives the terminal back (any but a resize and a continue):
// output is cut short rather than waited for.
bool givingBackNoted();
// While the run holds the terminal: its file status flags, for the handler of a signal
// that gives the terminal back to make standard output's writes return at once; -1 when
// the run does not hold it.
void setFlagsForHandler(int flags);
// The read end of the pipe a noted signal writes to, made on the first call, or -1; and
// emptying it once woken. A signal noted before the pipe was made wrote nothing to it: a
// wait looks at what is noted before it waits.
int wakeDescriptor();
void drainWake();
// Stops the process as Ctrl-Z would; once continued, notes Ctrl-Z again, and the continue
// that woke it counts as taken.
void stopBySuspend();
// Ends the process by the signal, its own action restored; 128 + sig should it survive.
[[noreturn]] void dieBySignal(int sig);
