// The real terminal behind the console: shows a Screen on it, hands over the bytes typed,
// and notes the signals that arrive. Signal handlers only note; the console acts on them.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

#include "screen.h"

// Takes over the terminal when there is one: echo off, signals noted. For a run that reads
// keys from it, keys also unbuffered and untranslated (keys typed ahead are kept, and
// those left unread when the terminal is given back are dropped); otherwise the terminal's
// line discipline stays as it was found. Safe to call twice.
void ttyStart(bool readsKeys);
// Shows the screen's changes since the last call, in one write. Does nothing when
// standard output is not a terminal, or a terminal that shows only text.
void ttyPresent(const Screen& s);
// Before a wait for keys: as ttyPresent, and on a terminal that shows only text (no
// cursor addressing), the screen as text when that has changed since it was last written.
void ttyPresentForKeys(const Screen& s);
// The widest the program's screens are over the run, from column 1 (0: each screen's own
// cells decide): a terminal narrower than that gets them all as text, so that the form
// never changes from one screen to the next, only on a resize.
void ttyScreenWidth(int columns);
// The first row of the program's page: in the text form the rows above it are left out
// where, with them, the page would not fit on the terminal.
void ttyPageFromRow(int row);
// Shows the final screen and gives the terminal back exactly as it was found: its
// settings, default colours, a visible cursor, the shell's prompt on a fresh line. When
// standard output is not a terminal, writes the screen as text instead. Never waits long
// on a terminal that has stopped reading: what it does not take soon is dropped, as is all
// that is written to it afterwards. Safe to call twice.
void ttyStop(const Screen& s);

// At the very end of a run that was not broken off, once the terminal is given back: where
// the program's console window was opened for this run alone (a Windows program started
// from Explorer), asks for a key on a line of its own and waits for one, so that the window
// does not close over the final screen. Does nothing anywhere else.
void ttyKeepWindowOpen();

// Writes bytes beside the screen to standard output: the run-time error report. A noted
// signal that gives the terminal back (any but a resize or a continue) cuts short this
// write and the screen's, however long the terminal would keep them waiting.
void ttyWriteOutput(std::string_view bytes);
// The error number of the first write to standard output that failed, or 0: output has
// been lost. Kept to the end of the run.
int ttyOutputError();
// Says on standard error, in one line naming the program, that output to standard output
// was lost and why (the error number ttyOutputError gave).
void ttyReportLostOutput(int error);

enum class InputWait { ready, timeout, signal };
// Waits up to timeoutMs (-1: no limit) for input or a noted signal.
InputWait ttyWaitInput(int timeoutMs);
// ttyReadInput's answer when the terminal it reads has hung up (or fails with EIO).
constexpr long readHungUp = -2;
// Reads what input is there: the bytes read, 0 at end of input, -1 when none could be
// read, readHungUp when the terminal has gone away. End of input comes from a file, a
// pipe or /dev/null; a terminal's input ends only by hanging up.
long ttyReadInput(char* buffer, size_t size);
// The terminal read from or written to has hung up.
bool ttyHungUp();
// True where ttyReadInput hands over keys as a PC keyboard reports them (a character, or 0
// and a scan code), as a console's key events give them; false where it hands over the
// bytes a terminal sends, for the key decoder.
bool ttyReadsPcKeys();

// The signal a hang-up ends the run by: SIGHUP, or where the system has none (Windows),
// the same number for a console closed under the run.
#ifdef SIGHUP
constexpr int ttyHangUpSignal = SIGHUP;
#else
constexpr int ttyHangUpSignal = 1;
#endif

// The next signal noted and not yet taken, or 0.
int ttyTakeSignal();
// How many times the process has been continued (SIGCONT) since signals were first noted,
// whether after Ctrl-Z or another program's stop: a stop is known only by the continue that
// ends it. Always 0 where the system stops no console program (Windows).
unsigned ttyContinues();
// True when a signal has been noted and not yet taken; cheap enough for every write.
bool ttySignalNoted();
// Ctrl-Z: gives the terminal back, stops the process; when continued, takes the terminal
// again and repaints it whole.
void ttySuspend(const Screen& s);
// The terminal's size may have changed or its contents been disturbed: the next present
// repaints everything.
void ttyRepaintAll();
// Ends the process the way the signal would, after giving the terminal back.
[[noreturn]] void ttyDieBySignal(const Screen& s, int sig);
