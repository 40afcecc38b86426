// ncurses_peer: ncurses drawing the same viewer pages as screen_bytes, for the byte counts
// side by side: each cell put with its glyph, a colour pair for its foreground and
// background and A_BLINK, the cursor where the page has it, 80x25, a UTF-8 locale.
//
//   ncurses_peer                  as it comes: TERM=xterm-256color, whose bce and rep it
//                                 trusts, and the terminal's default background taken
//                                 to be black
//   ncurses_peer --told TERM      told what the viewer knows: TERM an entry without bce
//                                 and rep (scripts/bench compiles one), and
//                                 use_default_colors(), so the terminal's own colours are
//                                 not taken to be black
//
// One line per page set:
//
//   SET first MEDIAN WORST flip MEDIAN WORST
//
// "first" is the first refresh of a new screen from its clear on, less the modes ncurses
// sets before it (the alternate screen, the scrolling region); "flip" the refresh from each
// page to the next.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cp437.h"
#include "page_sets.h"

namespace {

// The programs number their colours the PC way (1 blue, 4 red), terminals the ANSI way.
short ansi(int palette) {
    return static_cast<short>(((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2) |
                              (palette & 8));
}

short pairOf(const Cell& c) {
    return static_cast<short>(1 + c.fg * 8 + c.bg);
}

struct Peer {
    FILE* out = nullptr;
    FILE* in = nullptr;
    SCREEN* screen = nullptr;
};

const char* term = "xterm-256color";
bool defaultColours = false;

void start(Peer& p) {
    p.out = std::tmpfile();
    p.in = std::fopen("/dev/null", "r");
    if (!p.out || !p.in) {
        std::perror("ncurses_peer");
        std::exit(1);
    }
    p.screen = newterm(term, p.out, p.in);
    if (!p.screen) {
        std::fprintf(stderr, "ncurses_peer: no %s\n", term);
        std::exit(1);
    }
    start_color();
    if (defaultColours)
        use_default_colors();
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 8; ++bg)
            init_pair(static_cast<short>(1 + fg * 8 + bg), ansi(fg), ansi(bg));
}

void stop(Peer& p) {
    endwin();
    delscreen(p.screen);
    std::fclose(p.out);
    std::fclose(p.in);
}

size_t written(const Peer& p) {
    struct stat st;
    fstat(fileno(p.out), &st);
    return static_cast<size_t>(st.st_size);
}

void draw(const Screen& s) {
    for (int r = 0; r < screenRows; ++r) {
        for (int c = 0; c < screenColumns; ++c) {
            const Cell& cell = s.cells[r][c];
            const wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode[cell.ch]), 0};
            cchar_t cc;
            setcchar(&cc, glyph, cell.blink ? A_BLINK : A_NORMAL, pairOf(cell), nullptr);
            // The bottom right cell is stored though the cursor cannot move past it.
            mvadd_wch(r, c, &cc);
        }
    }
    move(s.row - 1, s.column - 1);
}

// The bytes of one refresh.
size_t refreshed(const Peer& p) {
    const size_t before = written(p);
    refresh();
    return written(p) - before;
}

// The bytes of the first refresh from the clear on.
size_t firstPage(const Peer& p) {
    const size_t all = refreshed(p);
    std::string bytes(all, '\0');
    if (pread(fileno(p.out), bytes.data(), all, 0) != static_cast<ssize_t>(all))
        return all;
    const size_t clear = bytes.find("\x1b[H\x1b[2J");
    return clear == std::string::npos ? all : all - clear;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--told") == 0) {
        term = argv[2];
        defaultColours = true;
    } else if (argc != 1) {
        std::fputs("usage: ncurses_peer [--told TERM]\n", stderr);
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    for (const PageSet& set : pageSets()) {
        std::vector<double> first, flip;
        for (const Screen& page : set.pages) {
            Peer p;
            start(p);
            draw(page);
            first.push_back(static_cast<double>(firstPage(p)));
            stop(p);
        }
        Peer p;
        start(p);
        draw(set.pages[0]);
        refreshed(p);
        const size_t n = set.pages.size();
        for (size_t i = 0; i < n; ++i) {
            draw(set.pages[(i + 1) % n]);
            flip.push_back(static_cast<double>(refreshed(p)));
        }
        stop(p);
        const Spread f = spreadOf(first), l = spreadOf(flip);
        std::printf("%s first %.0f %.0f flip %.0f %.0f\n", set.name.c_str(), f.median, f.worst,
                    l.median, l.worst);
    }
}
