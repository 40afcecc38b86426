// What the terminal shows and what brings it to the next screen, for every platform: the
// screen's changes where the terminal shows the screen, the screen as lines of text where
// it cannot. Each platform fills in the terminal's size and capabilities (the target) and
// how its bytes are written; what is presented, and in which form, is decided here only.
// For the platforms' workings only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "render_target.h"
#include "screen.h"

using ByteWriter = void (*)(std::string_view bytes);
// Draws the whole screen, cursor included, through a console's cells; false when it could
// not.
using CellWriter = bool (*)(const Screen& s);
// Writes the text form's lines (text_lines.h's, code page 437, one byte a column) into a
// console drawn through its cells, one glyph a cell; after the screen (afterScreen), from
// the top left of a window cleared of it.
using LineWriter = void (*)(std::string_view lines, bool afterScreen);

// What the terminal was last given: the screen, or the screen as text.
enum class Written : uint8_t { nothing, screen, text };

struct Presenter {
    RenderTarget target;   // the terminal's size and capabilities
    bool terminal = false; // standard output is a terminal or a console: screens are shown
    bool stopped = false;  // the terminal has been given back: nothing more is shown
    ByteWriter write = nullptr;
    // Set where the screen goes through a console's cells rather than as bytes.
    CellWriter writeCells = nullptr;
    // Set with writeCells: the text form goes through it, not as bytes.
    LineWriter writeLines = nullptr;
    // The widest the program's screens are over the run (0: each screen's own): a
    // terminal narrower than that gets every screen as text.
    int screenWidth = 0;
    // The first row of the program's page: the text form leaves out the rows above it
    // where, with them, the page would not fit on the terminal.
    int pageTop = 1;

    TerminalPen pen;
    // What the terminal shows; made on the first present, as only a terminal needs it.
    std::unique_ptr<Screen> shown;
    bool shownValid = false;
    std::string buffer;
    std::string textShown; // in the text form: the text written last
    Written written = Written::nothing;
};

// The run's one terminal, which tty.h's ttyPresent and ttyPresentForKeys show screens on.
extern Presenter presenter;

// The terminal gets the screen as lines of text, not as a screen: it has no cursor
// addressing, or it is too small for what the screen shows (every cell that shows
// something, and the cursor) or for the widest screen the program said it draws. The
// lines are broken at blanks to the terminal's width (text_lines.h), so nothing is cut.
bool presentsAsText(const Presenter& p, const Screen& s);
// What the terminal shows is no longer known (a write cut short, a resize, a stop): the
// next screen goes whole, and the next text is written even if it is the last one's.
void forgetShown(Presenter& p);
// The last screen, and what gives the terminal back after it (default colours, a visible
// cursor, the shell's prompt on a fresh line), written by `write`, `after` behind them; on
// output that is no terminal, or in the text form, the screen as text.
void presentLast(Presenter& p, const Screen& s, ByteWriter write, std::string_view after = {});
