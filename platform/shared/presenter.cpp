#include "presenter.h"

#include <cstring>
#include <utility>

#include "render.h"
#include "tty.h"

Presenter presenter;

namespace {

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

// Appends the screen's changes to the buffer and takes the screen as shown.
void renderChanges(Presenter& p, const Screen& s) {
    renderScreen(p.shownValid ? p.shown.get() : nullptr, s, p.target, p.pen, p.buffer);
    takeAsShown(p, s);
}

// The whole screen through the console's cells, unless the console shows it already.
void presentCells(Presenter& p, const Screen& s) {
    if (!shows(p, s) && p.writeCells(s))
        takeAsShown(p, s);
}

// The screen as text, unless that text is what was written last.
void writeScreenAsText(Presenter& p, const Screen& s, ByteWriter write) {
    std::string text;
    renderText(s, p.target, text);
    if (text == p.textShown)
        return;
    p.textShown = std::move(text);
    write(p.textShown);
}

} // namespace

bool presentsAsText(const Presenter& p) {
    return p.target.plainText;
}

void forgetShown(Presenter& p) {
    p.shownValid = false;
    p.textShown.clear();
}

void presentLast(Presenter& p, const Screen& s, ByteWriter write, std::string_view after) {
    if (!p.terminal || presentsAsText(p)) {
        writeScreenAsText(p, s, write);
    } else if (p.writeCells) {
        presentCells(p, s);
        if (s.column != 1)
            write("\r\n");
    } else {
        p.buffer.clear();
        renderChanges(p, s);
        renderHandBack(p.target, s.column == 1, p.buffer);
        p.buffer += after;
        write(p.buffer);
    }
}

void ttyPresent(const Screen& s) {
    Presenter& p = presenter;
    if (!p.terminal || p.stopped || presentsAsText(p))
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
    if (p.terminal && !p.stopped && presentsAsText(p))
        writeScreenAsText(p, s, p.write);
    else
        ttyPresent(s);
}
