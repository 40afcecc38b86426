// What the terminal can do, read once at start-up from the system's terminfo description
// (ncurses' libtinfo) and the locale, into the RenderTarget the renderer draws for.
#pragma once

#include "render.h"

// The codeset of the locale the environment names (LC_ALL, LC_CTYPE, LANG, the first one
// set), read from the name where it says ("C.UTF-8", "de_DE.ISO-8859-1", "C", "POSIX");
// only a name that does not say is looked up in the C library.
Codeset localeCodeset();

// How the tty passes on what is written: whether '\n' also returns the carriage, and
// whether '\r' is left alone.
struct TtyOutput {
    bool newlineReturns = true;
    bool carriageReturnKept = true;
};
TtyOutput ttyOutput(int fd);

// The target for the terminal called `term` (TERM's value; nullptr or empty for none):
// ecma48Target() when it is unset or the system has no description of it; plain text when
// its description has no cursor addressing, or none in the ECMA-48 form. Size and codeset
// are left as ecma48Target() has them.
RenderTarget terminfoTarget(const char* term, const TtyOutput& tty);
