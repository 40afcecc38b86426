#include "presenter.h"

#include <cstring>
#include <utility>

#include "render.h"
#include "text_lines.h"
#include "tty.h"

Presenter presenter;

namespace {

// A cell that shows nothing: a blank on the black background.
bool showsNothing(const Cell& c) {
    return (c.ch == ' ' || c.ch == 0) && c.bg == 0;
}

// The terminal has room for every cell that shows something, and for the cursor.
bool screenFits(const RenderTarget& t, const Screen& s) {
    if (s.column > t.columns || s.row > t.rows)
        return false;
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            if ((row >= t.rows || column >= t.columns) && !showsNothing(s.cells[row][column]))
                return false;
        }
    }
    return true;
}

// The last row that shows something, 1-based; 0 when none does.
int lastRowShown(const Screen& s) {
    for (int row = screenRows; row > 0; --row) {
        for (const Cell& c : s.cells[row - 1]) {
            if (!showsNothing(c))
                return row;
        }
    }
    return 0;
}

bool shows(const Presenter& p, const Screen& s) {
    return p.shownValid && std::memcmp(p.shown->cells, s.cells, sizeof s.cells) == 0 &&
           p.shown->column == s.column && p.shown->row == s.row;
}

void takeAsShown(Presenter& p, const Screen& s) {
    if (!p.shown)
        p.shown = std::make_unique<Screen>(s);
    else
        *p.shown = s;
    p.shownValid = true;
}

// Appends the screen's changes to the buffer and takes the screen as shown. After text,
// the terminal's contents are not known: the screen goes whole.
void renderChanges(Presenter& p, const Screen& s) {
    if (p.written == Written::text)
        forgetShown(p);
    p.written = Written::screen;
    renderScreen(p.shownValid ? p.shown.get() : nullptr, s, p.target, p.pen, p.buffer);
    takeAsShown(p, s);
}

// The whole screen through the console's cells, unless the console shows it already.
void presentCells(Presenter& p, const Screen& s) {
    if (p.written == Written::text)
        forgetShown(p);
    if (!shows(p, s) && p.writeCells(s)) {
        takeAsShown(p, s);
        p.written = Written::screen;
    }
}

// The lines of the screen's text form: on a terminal, broken to its width, and without
// the rows above the page where the page and a line for the cursor would not fit below
// them; elsewhere (a file, a pipe), every row as it is.
std::string textLines(const Presenter& p, const Screen& s) {
    if (!p.terminal)
        return screenTextLines(s, screenColumns);
    const int width = p.target.columns;
    std::string lines = screenTextLines(s, width);
    if (p.pageTop > 1 && lineCount(lines) + 1 > p.target.rows)
        lines = screenTextLines(s, width, p.pageTop);
    return lines;
}

// The screen as text, unless that text is what was written last. On a terminal that has
// shown the screen, the text starts on a cleared terminal in its own colours.
void writeScreenAsText(Presenter& p, const Screen& s, ByteWriter write) {
    const std::string lines = textLines(p, s);
    std::string text;
    renderTextLines(lines, p.target, text);
    if (text == p.textShown)
        return;
    p.textShown = text;
    p.shownValid = false;
    const bool afterScreen = p.written == Written::screen;
    p.written = Written::text;
    if (p.terminal && p.writeLines) {
        p.writeLines(lines, afterScreen);
        return;
    }
    if (afterScreen && !p.writeCells) {
        const RenderTarget& t = p.target;
        text.insert(0, t.clearAll.present() ? t.clearAll.view() : "\x1b[H\x1b[2J");
        text.insert(0, "\x1b[0m");
    }
    write(text);
}

// Where the prompt goes after the screen: on a line of its own below every row that shows
// something. Returns the screen with the cursor on the row it leaves that line from, and
// whether it stands at the start of that line already.
Screen withCursorForPrompt(const Screen& s, bool& atRowStart) {
    Screen last = s;
    const int lastRow = lastRowShown(s);
    atRowStart = s.column == 1;
    if (s.row > lastRow || (s.row == lastRow && s.column != 1))
        return last;
    // On or above what is shown: the line end goes out from the last row shown.
    last.row = lastRow;
    last.column = 1;
    atRowStart = false;
    return last;
}

} // namespace

bool presentsAsText(const Presenter& p, const Screen& s) {
    return p.target.plainText || p.target.columns < p.screenWidth || !screenFits(p.target, s);
}

void forgetShown(Presenter& p) {
    p.shownValid = false;
    p.textShown.clear();
}

void presentLast(Presenter& p, const Screen& s, ByteWriter write, std::string_view after) {
    if (!p.terminal || presentsAsText(p, s)) {
        writeScreenAsText(p, s, write);
        return;
    }
    bool atRowStart = true;
    const Screen last = withCursorForPrompt(s, atRowStart);
    if (p.writeCells) {
        presentCells(p, last);
        if (!atRowStart)
            write("\r\n");
    } else {
        p.buffer.clear();
        renderChanges(p, last);
        renderHandBack(p.target, atRowStart, p.buffer);
        p.buffer += after;
        write(p.buffer);
    }
}

void ttyPresent(const Screen& s) {
    Presenter& p = presenter;
    if (!p.terminal || p.stopped || presentsAsText(p, s))
        return;
    if (p.writeCells) {
        presentCells(p, s);
        return;
    }
    p.buffer.clear();
    renderChanges(p, s);
    if (!p.buffer.empty())
        p.write(p.buffer);
}

void ttyPresentForKeys(const Screen& s) {
    Presenter& p = presenter;
    if (p.terminal && !p.stopped && presentsAsText(p, s))
        writeScreenAsText(p, s, p.write);
    else
        ttyPresent(s);
}

void ttyScreenWidth(int columns) {
    presenter.screenWidth = columns;
}

void ttyPageFromRow(int row) {
    presenter.pageTop = row;
}
