// Turns screens into the bytes that show them on an xterm-compatible terminal. Pure.
#pragma once

#include <string>

#include "screen.h"

struct RenderTarget {
    int rows = screenRows; // the terminal's size; cells beyond it are not sent
    int columns = screenColumns;
    bool cp437 = false; // the terminal's character set is code page 437, not UTF-8
};

// Appends to out what brings the terminal from showing `shown` to showing `next`, cursor
// included. With shown == nullptr the terminal's contents are unknown: it is cleared and
// everything is sent. Every run of cells starts with its own cursor position, so the
// terminal never wraps or scrolls on its own.
void renderScreen(const Screen* shown, const Screen& next, const RenderTarget& target,
                  std::string& out);
