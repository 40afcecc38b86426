// The console both programs draw on: an 80x25 colour text screen of code page 437
// characters, the keyboard and the speaker. Drawing goes to an in-memory screen that is
// shown on the terminal whenever the program is about to wait, and at exit.
//
// Signals are only noted where they arrive (tty.h: ttySignalNoted, ttyTakeSignal); the
// console acts on them at its safe points, and nowhere else: after every write to the
// screen, in readKey before and after its wait, in pause after each stretch of the wait,
// and in exitProgram. At those points Ctrl-C ends the run with "^C" and status 255, Ctrl-Z
// gives the terminal back and stops, a resize repaints, and any other noted signal gives
// the terminal back and ends the run as the signal would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen.h"

// First step of a run: takes over the terminal (when there is one) and sets the colours
// from the cell under the cursor, blinking off.
void consoleSetup();
// Called before consoleSetup by a program that reads no keys: the terminal keeps its line
// discipline, all but echo, so that what is typed meanwhile reaches the shell as typed.
void consoleReadsNoKeys();

void clearScreen();
void clearToEol();
void moveCursor(int column, int row);
void setTextColour(int c);
void setBackground(int b);
void writeText(std::string_view text, int width = 0);
void writeText(char ch, int width = 0);
void writeText(int32_t n, int width = 0);
void writeLine();

// readKey's answer once standard input has ended (a file, a pipe, /dev/null).
constexpr int keyEndOfInput = -1;
// Waits for a key unless one is waiting; returns its character (0-255). A key without a
// character gives 0, and the next call its scan code. A terminal that hangs up ends the
// run as SIGHUP does; when the screen could not be shown (output lost), the run ends
// through exitProgram instead of waiting.
int readKey();
int upCase(int ch);
// Waits for keys as readKey does and gives every key waiting now, none of them taken; empty
// once input has ended. A key read into the console is never split: both bytes of a key
// without a character are there together.
std::string_view keysWaiting();
// Takes the first n of the keys keysWaiting gave; the others wait for the next look.
void takeKeys(size_t n);

// The widest the screens of the run are, from column 1: on a terminal narrower than that
// they all go as text, so that paging never changes their form. 0: each screen decides.
void consoleScreenWidth(int columns);
// The rows from here down are the page: as text on a short terminal, the rows above it
// give way to it.
void consolePageFromRow(int row);

// Shows the screen on the terminal now, as before any wait: for a step that may be slow.
void updateScreen();

void toneOn(int hz);
void toneOff();
void pause(int ms);

// Ends the run with a status; the screen keeps its contents. When output has been lost
// (a write to standard output failed), a status of 0 becomes that error's number.
[[noreturn]] void exitProgram(int status);
// The status to end with, once nothing more goes to standard output: the one given, or,
// when it is 0 and output has been lost, the error's number (its low 8 bits). A status of
// the run's own, such as a failed write-back's, is kept: the data file matters most. When
// output has been lost, one line on standard error names the error.
int statusAfterOutput(int status);
// Shows the final screen and gives the terminal back as it was found. Safe to call twice;
// used before the run-time error report is written.
void consoleShutdown();

// The screen the program has drawn, for tests and tools.
const Screen& consoleScreen();
