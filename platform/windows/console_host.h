// What the console host the program runs in shows, beyond what its calls say.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "console_cells.h"

// The program runs under Wine.
bool underWine();

// Sets the console's output mode, virtual-terminal processing in it: false, the mode left
// as it was, where the console takes no such mode (an old console host) and where it takes
// the mode but would show the codes as text: Wine's own console window, which draws its
// cells itself. Wine's console on a terminal passes the codes on to the terminal, and a
// Windows console that takes the mode draws them.
bool setVirtualTerminalMode(HANDLE output, DWORD mode);

// The screen as the console's cells: in the glyphs of its output code page where its font
// draws those alone (a raster font on a code page other than 437).
void consoleCells(HANDLE output, const Screen& s, ConsoleCell (&out)[screenRows * screenColumns]);

// Notes, as the run starts, whether its console was made for it alone: no other process
// attached to it (not the cmd or PowerShell it was started from) and a window of its own
// (Wine's console on a terminal has none: the terminal stays when the program ends).
void noteOwnConsole(HANDLE output);

// Whether the console is to be drawn through its cells whatever it takes: false in the
// programs; the tests link an answer of true in its place, for a console of Windows 7.
bool virtualTerminalRefused();
