// Both programs' screens, drawn into the console's screen model and presented in-process to
// terminals (libvterm) of every small size: where a screen does not fit, its text form
// shows every value whole on one row and no label cut inside a word; at each program's
// thresholds the form changes exactly one column and one row past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "creator.h"
#include "presenter.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "render.h"
#include "tty.h"
#include "viewer.h"

namespace {

// What a terminal gets for the bytes written: its line discipline ends each line with a
// carriage return as well.
std::string written;
void collect(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n')
            written += '\r';
        written += c;
    }
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Every word the screen holds, in UTF-8, each as drawn at 80 columns.
std::set<std::string> wordsOf(const Screen& s) {
    std::string text;
    RenderTarget t = ecma48Target();
    renderText(s, t, text);
    const std::vector<std::string> all = words(text);
    return {all.begin(), all.end()};
}

size_t glyphs(const std::string& w) {
    return static_cast<size_t>(std::count_if(
        w.begin(), w.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

enum class Program { creator, viewer };

struct Shown {
    bool asText = false;
    std::vector<std::string> visible; // the terminal's rows
    std::vector<std::string> all;     // every row written, scrolled off or not
};

// The screen presented on a fresh terminal of the size, as the program does: the viewer's
// page before its wait for a key, the creator's screen at the end.
Shown present(Program program, const Screen& s, int columns, int rows) {
    presenter = Presenter{};
    presenter.target = ecma48Target();
    presenter.target.columns = columns;
    presenter.target.rows = rows;
    presenter.terminal = true;
    presenter.write = collect;
    if (program == Program::viewer) {
        ttyScreenWidth(viewer::widestPageRow(4322));
        ttyPageFromRow(viewer::pageTopRow);
    }
    written.clear();
    Shown shown;
    shown.asText = presentsAsText(presenter, s);
    if (program == Program::viewer)
        ttyPresentForKeys(s);
    else
        presentLast(presenter, s, collect);
    TermView view(rows, columns);
    view.feed(written);
    for (int row = 1; row <= rows; ++row)
        shown.visible.push_back(view.rowText(row));
    TermView tall(200, columns);
    tall.feed(written);
    for (int row = 1; row <= 200; ++row)
        shown.all.push_back(tall.rowText(row));
    return shown;
}

void drawCreatorScreen(int16_t attitude) {
    setTextColour(7);
    setBackground(0);
    creator::setCredits();
    clearScreen();
    creator::drawBanner();
    VornakilRecord r = raiderRecord(Raider{"Kaldo The Hunter", "The Taurean Nite Mare", 913, 16235,
                                           1590, 349, 620, 58, -21, 84, attitude});
    creator::showStatistics(r);
}

const std::vector<std::string> creatorValues = {"Kaldo",      "Hunter", "Taurean", "Nite", "Mare",
                                                "Bloodhunt!", "16,235", "1,590",   "349",  "58",
                                                "11",         "84",     "913",     "620"};

void drawViewerPage() {
    setTextColour(7);
    setBackground(0);
    clearScreen();
    viewer::drawViewerBanner();
    viewer::slotInUse = false;
    viewer::record = raiderRecord(Raider{"Corsair Of The Regent Sea", "Blood Moon Of Vell", 913,
                                         16235, -32768, 1590, 620, -15, 58, 84, 2});
    describeAttitude(viewer::record, viewerAttitudeWords, viewer::attitudeWord);
    viewer::drawRecordPage(1234, 4322);
}

const std::vector<std::string> viewerValues = {
    "1234",   "4321", "Corsair", "Regent", "Sea", "Blood", "Moon",       "Vell",  "913",    "16235",
    "-32768", "1590", "620",     "-15",    "58",  "84",    "Bloodhunt!", "Enter", "Command"};

// Each row's words are words of the screen, whole; a word wider than the terminal alone
// may stand cut, as a piece of itself.
testing::AssertionResult noWordCut(const std::vector<std::string>& rows,
                                   const std::set<std::string>& vocabulary, int columns) {
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const std::string& w : words(rows[i])) {
            if (vocabulary.contains(w))
                continue;
            const bool pieceOfWide =
                std::any_of(vocabulary.begin(), vocabulary.end(), [&](auto& v) {
                    return glyphs(v) > static_cast<size_t>(columns) &&
                           v.find(w) != std::string::npos;
                });
            if (!pieceOfWide)
                return testing::AssertionFailure()
                       << "row " << i + 1 << " holds \"" << w << "\", cut: \"" << rows[i] << "\"";
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult showsEvery(const std::vector<std::string>& rows,
                                    const std::vector<std::string>& values) {
    std::set<std::string> seen;
    for (const std::string& row : rows)
        for (const std::string& w : words(row))
            seen.insert(w);
    for (const std::string& v : values)
        if (!seen.contains(v))
            return testing::AssertionFailure() << "\"" << v << "\" is not shown whole";
    return testing::AssertionSuccess();
}

std::string dump(const std::vector<std::string>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i)
        out += std::to_string(i + 1) + "|" + rows[i] + "\n";
    return out;
}

TEST(SmallScreenText, EveryValueWholeOnOneRowAtEverySmallSize) {
    struct Case {
        Program program;
        const std::vector<std::string>* values;
    };
    for (const Case c :
         {Case{Program::creator, &creatorValues}, Case{Program::viewer, &viewerValues}}) {
        if (c.program == Program::creator)
            drawCreatorScreen(Bloodhunt);
        else
            drawViewerPage();
        const Screen s = consoleScreen();
        const std::set<std::string> vocabulary = wordsOf(s);
        for (int columns = 20; columns <= 79; ++columns) {
            for (int rows = 10; rows <= 30; ++rows) {
                SCOPED_TRACE((c.program == Program::creator ? "creator " : "viewer ") +
                             std::to_string(columns) + "x" + std::to_string(rows));
                const Shown shown = present(c.program, s, columns, rows);
                ASSERT_TRUE(noWordCut(shown.visible, vocabulary, columns)) << dump(shown.visible);
                ASSERT_TRUE(showsEvery(shown.all, *c.values)) << dump(shown.all);
                // Where the page's rows fit the width, the banner gives way to them.
                if (c.program == Program::viewer && columns >= 47 && rows >= 16) {
                    ASSERT_TRUE(showsEvery(shown.visible, viewerValues)) << dump(shown.visible);
                }
            }
        }
    }
}

TEST(SmallScreenText, TheScreenExactlyWhereItsWidestRowAndItsRowsFit) {
    struct Case {
        Program program;
        int columns;
        int rows;
        bool screen;
    };
    const Case cases[] = {
        // The creator's row 11 with "A Bloodhunt!" ends in column 78; its screen in row 22.
        {Program::creator, 77, 25, false},
        {Program::creator, 78, 25, true},
        {Program::creator, 78, 21, false},
        {Program::creator, 78, 22, true},
        // Any page may be of a slot another program holds, whose marker behind the name's
        // label ends in column 50, though this page's name ends in 47; its prompt is on
        // row 22.
        {Program::viewer, 47, 25, false},
        {Program::viewer, 49, 25, false},
        {Program::viewer, 50, 25, true},
        {Program::viewer, 50, 21, false},
        {Program::viewer, 50, 22, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.program == Program::creator ? "creator " : "viewer ") +
                     std::to_string(c.columns) + "x" + std::to_string(c.rows));
        if (c.program == Program::creator)
            drawCreatorScreen(Bloodhunt);
        else
            drawViewerPage();
        const Screen s = consoleScreen();
        const Shown shown = present(c.program, s, c.columns, c.rows);
        EXPECT_EQ(shown.asText, !c.screen);
        const std::string attitudeRow =
            c.program == Program::creator
                ? "    He Is Flying The Taurean Nite Mare    His General Attitude Is A Bloodhunt!"
                : "    Vornakil Name.. : Corsair Of The Regent Sea";
        if (c.screen) {
            EXPECT_EQ(shown.visible[c.program == Program::creator ? 10 : 9], attitudeRow);
        } else {
            EXPECT_TRUE(noWordCut(shown.visible, wordsOf(s), c.columns)) << dump(shown.visible);
            EXPECT_TRUE(
                showsEvery(shown.all, c.program == Program::creator ? creatorValues : viewerValues))
                << dump(shown.all);
        }
    }
}

} // namespace
