// The terminal driver's rules both platforms share, for the platforms' own files: the
// patience figures, and the one way output is written and its loss noted.
#pragma once

#include <string_view>

// How long the last bytes to a terminal wait for it to take any: one that has stopped
// reading (a frozen remote session) never holds the end of the run longer.
constexpr int handBackPatienceMs = 250;
// A console closed under the run (or the session ending) leaves the process a few seconds:
// the run is woken to end as on a hang-up, and the console is given back by the one told of
// the close should the run not be done after this long.
constexpr unsigned long closedConsoleGraceMs = 3000;

// Every byte for standard output goes through here, so that none is lost unnoticed.
void writeOutput(std::string_view bytes);
// The first failed write to standard output is kept to the end of the run; 0 stands for a
// write that stored nothing.
void noteOutputError(int error);
