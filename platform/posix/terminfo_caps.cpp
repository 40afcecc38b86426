#include "terminfo_caps.h"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

#include "locale_codeset.h"
#include "tinfo_library.h"

namespace {

const TinfoLibrary* tinfo = nullptr;

// A capability's text with the padding ("$<5>", "$<2*/>") left out: nothing here waits.
std::string withoutPadding(const char* s) {
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// A string capability of the description read, or null where it has none.
const char* present(const char* name) {
    const char* s = tinfo->tigetstr(name);
    return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

bool flag(const char* name) {
    return tinfo->tigetflag(name) > 0;
}

CapString readCap(const char* name) {
    const char* s = present(name);
    return s ? capString(withoutPadding(s)) : CapString{};
}

// Whether a capability's parameters are all numbers. A string parameter (%s, or %l for its
// length) makes tiparm take a pointer where the renderer has a number: such a capability is
// never expanded.
bool takesNumbersOnly(const char* s) {
    for (const char* p = s; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '\'') {
            // A character constant, %'c': whatever it holds is no operator.
            if (p[1] != '\0' && p[2] == '\'')
                p += 2;
            continue;
        }
        if (*p == '{') {
            while (p[1] != '\0' && *p != '}')
                ++p;
            continue;
        }
        // printf's flags, width and precision may stand before %s: %:-5s, %10s, %.3s.
        while (*p == ':' || *p == '-' || *p == '+' || *p == '#' || *p == ' ' || *p == '.' ||
               (*p >= '0' && *p <= '9'))
            ++p;
        if (*p == 's' || *p == 'l')
            return false;
        if (*p == '\0')
            return true;
    }
    return true;
}

// Whether a capability with parameters, given these, is the ECMA-48 sequence expected. The
// spelling every description in the system's database uses is taken as it is; any other is
// expanded to see what it sends, where its parameters are all numbers.
bool expandsTo(const char* cap, std::string_view usual, std::string_view expected, int a,
               int b = 0) {
    const char* s = present(cap);
    if (s == nullptr)
        return false;
    const std::string spelt = withoutPadding(s);
    if (spelt == usual)
        return true;
    if (!takesNumbersOnly(s))
        return false;
    // tiparm reads an int for each parameter the capability names, up to nine.
    const char* out = tinfo->tiparm(s, a, b, 0, 0, 0, 0, 0, 0, 0);
    return out != nullptr && withoutPadding(out) == expected;
}

// Each capability is tried with two sets of parameters, so a constant string is not taken
// for a parameterised one.
bool ecma48Form(const char* cap, char final) {
    const std::string usual = std::string("\x1b[%p1%d") + final;
    return expandsTo(cap, usual, std::string("\x1b[7") + final, 7) &&
           expandsTo(cap, usual, std::string("\x1b[12") + final, 12);
}

bool ecma48Address(const char* cap, char final) {
    const std::string usual = std::string("\x1b[%i%p1%d") + final;
    return expandsTo(cap, usual, std::string("\x1b[8") + final, 7) &&
           expandsTo(cap, usual, std::string("\x1b[13") + final, 12);
}

// The alternate-set characters for the line shapes, from acsc's pairs of a DEC letter
// and the character the terminal draws it with. Only printable ASCII is taken: anything
// else could be a control in some codeset.
void readLineDrawing(RenderTarget& t) {
    const char* acsc = present("acsc");
    if (acsc == nullptr || !t.acsStart.present() || !t.acsEnd.present())
        return;
    for (const char* p = acsc; p[0] && p[1]; p += 2) {
        const size_t i = acsLetters.find(p[0]);
        const unsigned char drawn = static_cast<unsigned char>(p[1]);
        if (i != std::string_view::npos && drawn > 0x20 && drawn < 0x7F)
            t.acs[i] = static_cast<char>(drawn);
    }
}

// Reads what the renderer uses of the description; false when its addressing takes
// anything but numbers, which leaves the terminal one the system does not know.
bool readFromDescription(RenderTarget& t, const TtyOutput& tty) {
    const char* cup = present("cup");
    if (cup != nullptr && !takesNumbersOnly(cup))
        return false;
    // Without addressing in the one form the renderer sends, nothing but text can be shown.
    const char* cupUsual = "\x1b[%i%p1%d;%p2%dH";
    if (!expandsTo("cup", cupUsual, "\x1b[5;10H", 4, 9) ||
        !expandsTo("cup", cupUsual, "\x1b[21;3H", 20, 2)) {
        t.plainText = true;
        return true;
    }
    // bce is not read: a terminal answering to a name whose description has it need not
    // erase in the background colour (GNU screen does not), so every cell is written.
    t.autoMargin = flag("am");
    t.lateWrap = flag("xenl");

    t.cursorUpBy = ecma48Form("cuu", 'A');
    t.cursorDownBy = ecma48Form("cud", 'B');
    t.cursorForwardBy = ecma48Form("cuf", 'C');
    t.cursorBackBy = ecma48Form("cub", 'D');
    t.columnAddress = ecma48Address("hpa", 'G');
    t.rowAddress = ecma48Address("vpa", 'd');

    if (tty.carriageReturnKept)
        t.carriageReturn = readCap("cr");
    t.cursorUp = readCap("cuu1");
    t.cursorForward = readCap("cuf1");
    t.cursorBack = readCap("cub1");
    const CapString down = readCap("cud1");
    if (down.view() == "\n") {
        // What a line feed does depends on the tty: with the carriage return it adds, it
        // is the cheapest way to the start of the next row.
        if (tty.newlineReturns)
            t.newlineToColumnOne = true;
        else
            t.cursorDown = down;
    } else {
        t.cursorDown = down;
    }
    t.cursorHome = readCap("home");
    t.hideCursor = readCap("civis");
    t.showCursor = readCap("cnorm");
    t.clearAll = readCap("clear");
    t.acsEnable = readCap("enacs");
    t.acsStart = readCap("smacs");
    t.acsEnd = readCap("rmacs");
    readLineDrawing(t);
    return true;
}

} // namespace

Codeset localeCodeset() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (const std::optional<Codeset> named = codesetOfLocaleName(name ? name : "C"))
        return *named;
    // A name without its codeset ("en_US", "de_DE@euro") has the locale's own.
    if (setlocale(LC_CTYPE, "") == nullptr)
        return Codeset::ascii;
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codesetNamed(codeset) : Codeset::ascii;
}

TtyOutput ttyOutput(int fd) {
    TtyOutput out;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return out;
    const bool processed = (tio.c_oflag & OPOST) != 0;
    out.newlineReturns = processed && (tio.c_oflag & (ONLCR | ONLRET)) != 0;
    out.carriageReturnKept = !processed || (tio.c_oflag & OCRNL) == 0;
    return out;
}

RenderTarget terminfoTarget(const char* term, const TtyOutput& tty) {
    RenderTarget t = ecma48Target();
    if (term == nullptr || *term == '\0')
        return t;
    tinfo = loadTinfoLibrary();
    if (tinfo == nullptr)
        return t;
    int error = 0;
    // The standard capabilities are all the renderer needs: the extended ones are not parsed.
    tinfo->useExtendedNames(FALSE);
    // The description only: -1 for the file descriptor keeps setupterm off the tty.
    if (tinfo->setupterm(term, -1, &error) != OK)
        return t;
    RenderTarget described;
    const bool usable = readFromDescription(described, tty);
    tinfo->delCurterm(tinfo->setCurterm(nullptr));
    return usable ? described : t;
}
