// ncurses' terminfo library, loaded the first time a terminal's description is wanted, so
// a run whose output is not a terminal never maps it.
#pragma once

#include <curses.h>
#include <term.h>

struct TinfoLibrary {
    decltype(&::setupterm) setupterm;
    decltype(&::set_curterm) setCurterm;
    decltype(&::del_curterm) delCurterm;
    decltype(&::tigetflag) tigetflag;
    decltype(&::tigetstr) tigetstr;
    decltype(&::tiparm) tiparm;
    decltype(&::use_extended_names) useExtendedNames;
};

// Loads the library the first time; null when it cannot be loaded (then no description is
// read, as for a terminal the system does not know).
const TinfoLibrary* loadTinfoLibrary();
