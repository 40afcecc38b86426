// What the renderer draws for: the terminal's size, the codeset its locale gives, the
// capabilities its description has, and the pen the terminal is left in. Pure.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen.h"

// What the terminal shows for bytes above 0x7F, as the locale's codeset says.
enum class Codeset : uint8_t {
    utf8,    // every glyph as UTF-8
    cp437,   // the screen's own bytes
    latin1,  // ISO 8859-1: the glyphs it has at 0xA0-0xFF, the rest as below
    latin15, // ISO 8859-15: likewise, less the eight places it changed
    ascii,   // anything else, the C locale included: nothing above 0x7E
};

// A codeset by its name, as nl_langinfo(CODESET) or a locale name gives it ("UTF-8",
// "utf8", "ISO-8859-1", "CP437"); case, '-' and '_' do not count.
Codeset codesetNamed(std::string_view name);

// A capability without parameters, as the terminal's description spells it, padding left
// out. Empty when the terminal has none, or one too long to keep.
struct CapString {
    char bytes[15] = {};
    uint8_t length = 0;

    std::string_view view() const { return {bytes, length}; }
    bool present() const { return length != 0; }
};
CapString capString(std::string_view s);

// The alternate-set characters drawing the eleven line shapes, in the order of the
// letters DEC's line-drawing set uses for them: ┘ ┐ ┌ └ ┼ ─ ├ ┤ ┴ ┬ │.
constexpr std::string_view acsLetters = "jklmnqtuvwx";
// The code page 437 bytes of those shapes, in the same order.
constexpr std::string_view acsLineBytes = "\xD9\xBF\xDA\xC0\xC5\xC4\xC3\xB4\xC1\xC2\xB3";

// The colours the terminal will draw the next character in. Colours are always sent as
// ECMA-48 SGR: 16 foregrounds (8-15 as 90-97, never bold), 8 backgrounds, blinking.
struct TerminalPen {
    bool known = false;
    bool fgKnown = false; // a clear with only the background set leaves the foreground open
    uint8_t fg = 7;
    uint8_t bg = 0;
    bool blink = false;
};

struct RenderTarget {
    int rows = screenRows; // the terminal's size; cells beyond it are not sent
    int columns = screenColumns;
    Codeset codeset = Codeset::utf8;
    // No cursor addressing: the screen goes out as lines of text, no escape sequence.
    bool plainText = false;

    // Nothing is erased but the whole screen, by `clearAll`: a terminal answering to a name
    // whose description has bce need not erase in the background colour (GNU screen does
    // not), so every cell of a row is written, black blanks included.
    bool autoMargin = true; // am: writing the last column wraps
    bool lateWrap = true;   // xenl: the wrap waits for the next character
    // '\n' moves to column 1 of the next row (the terminal's line feed, with the tty
    // adding a carriage return).
    bool newlineToColumnOne = false;

    // Parameterised moves and edits the terminal has in their ECMA-48 form. No repeat
    // (REP, ESC [ n b): terminals that answer to names whose descriptions have it (GNU
    // screen, rxvt-unicode, tmux beyond ASCII) do not all honour it.
    bool cursorUpBy = false;      // cuu: ESC [ n A
    bool cursorDownBy = false;    // cud: ESC [ n B
    bool cursorForwardBy = false; // cuf: ESC [ n C
    bool cursorBackBy = false;    // cub: ESC [ n D
    bool columnAddress = false;   // hpa: ESC [ n G
    bool rowAddress = false;      // vpa: ESC [ n d

    CapString carriageReturn; // cr
    CapString cursorUp;       // cuu1
    CapString cursorDown;     // cud1, when it is not a '\n' that also returns
    CapString cursorForward;  // cuf1
    CapString cursorBack;     // cub1
    CapString cursorHome;     // home
    CapString hideCursor;     // civis
    CapString showCursor;     // cnorm
    CapString clearAll;       // clear: the screen erased, the cursor home
    CapString acsEnable;      // enacs
    CapString acsStart;       // smacs
    CapString acsEnd;         // rmacs
    // For each of acsLetters, what the terminal draws it with in the alternate set; 0
    // where it has none.
    char acs[11] = {};
};

// Today's ECMA-48 terminal, for TERM unset or a TERM the system has no description of:
// absolute cursor positions only, and every cell sent.
RenderTarget ecma48Target();
