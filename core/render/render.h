// Turns screens into the bytes that show them on a terminal, by what the terminal can do.
// Pure: what the terminal can do is read elsewhere, once, into a RenderTarget.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render_target.h"
#include "screen.h"

// Appends to out what brings the terminal from showing `shown` to showing `next`, cursor
// included, in the pen the terminal is in (updated to the pen it is left in). With shown ==
// nullptr the terminal's contents are unknown: it is cleared and everything else is sent.
// The cursor is taken to be where `shown` has it. Nothing in the screen ever reaches the
// terminal as a control: every byte goes out as a glyph the terminal can show.
void renderScreen(const Screen* shown, const Screen& next, const RenderTarget& target,
                  TerminalPen& pen, std::string& out);
// The same from a pen not known.
void renderScreen(const Screen* shown, const Screen& next, const RenderTarget& target,
                  std::string& out);

// The screen as plain text in the target's codeset: one line per row up to the last row
// that holds anything, trailing blanks left out, each ending in '\n'.
void renderText(const Screen& s, const RenderTarget& target, std::string& out);
// Lines of code page 437 bytes (screenTextLines') as text in the target's codeset, each
// ending in '\n'.
void renderTextLines(std::string_view lines, const RenderTarget& target, std::string& out);

// What gives the terminal back after the last screen: default colours, a visible cursor,
// and a line end when the cursor is not at the start of a row, so that the shell's prompt
// starts on a fresh line in its own colours.
void renderHandBack(const RenderTarget& target, bool atRowStart, std::string& out);

// Whether two cells look the same on a terminal: they differ at most in the foreground of
// a blank.
bool cellsLookAlike(const Cell& a, const Cell& b);

// The fewest bytes that take the cursor from (fromColumn, fromRow) to (column, row), all
// 1-based, by the terminal's moves alone, writing nothing; fromRow 0 for a place not known.
// For measuring the renderer against what a change needs at least.
int cursorMoveCost(const RenderTarget& target, int fromColumn, int fromRow, int column, int row);
