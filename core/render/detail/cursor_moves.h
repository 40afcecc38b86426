// The cheapest way to move the terminal's cursor, by the moves it has: absolute and
// relative moves, carriage return and line feed, row- or column-only addressing, or the
// cells on the way written again where the pen allows. Pure; for the renderer's own files.
#pragma once

#include "painter.h"

// Moves the cursor to row r, column c (0-based).
void moveTo(Painter& p, int r, int c);
// The bytes of the cheapest move there by moves alone, nothing written.
int moveCost(const Painter& p, int r, int c);
