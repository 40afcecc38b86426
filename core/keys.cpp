#include "keys.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

// The decoder keeps the bytes of an unfinished escape sequence in d.pending, always
// starting with ESC. A sequence the table below does not know is swallowed whole: none of
// its bytes reach the program.
//
// Choices where terminals and the PC keyboard do not meet:
// - ESC followed at once by a byte other than ESC, "[" or "O" is Alt plus that key. Alt
//   with a letter, a digit, "-" or "=" gives the PC code; any other Alt key has no code
//   and is dropped whole, rather than read as Esc and a character: Esc ends programs,
//   and Alt is not a request to end.
// - ESC ESC that does not go on into a sequence is the Esc key for the first ESC; the
//   second one waits again. ESC ESC and a sequence is that sequence's key with Alt.
// - ESC "O" and ESC "[" cut off by the wait are Alt+O (Alt+[ has no code); any longer
//   unfinished sequence cut off by the wait is swallowed.
// - A control byte, DEL or a byte from 0x80 up inside a sequence ends it unfinished (as
//   the wait does) and then counts as typed.
// - NUL is what a terminal sends for Ctrl+2 (Ctrl+@), which a PC reports as 0 and scan
//   code 3; passing a bare 0 would make the next byte look like a scan code.
// - Several modifiers at once: Alt wins over Ctrl, Ctrl over Shift, as on a PC. A
//   modified key the PC has no code for is dropped.

namespace {

constexpr char esc = '\x1b';
// No key is longer; past this a sequence is only waited out to its final byte.
constexpr size_t maxPending = 32;

enum Modifier { modShift = 1, modAlt = 2, modCtrl = 4, modMeta = 8 };

enum Key {
    keyUp,
    keyDown,
    keyRight,
    keyLeft,
    keyHome,
    keyEnd,
    keyIns,
    keyDel,
    keyPgUp,
    keyPgDn,
    keyF1,
    keyF2,
    keyF3,
    keyF4,
    keyF5,
    keyF6,
    keyF7,
    keyF8,
    keyF9,
    keyF10,
    keyF11,
    keyF12,
    keyBackTab,
    keyPadChar, // a keypad key in application mode: stands for Sequence::ch
};

// Scan codes by key, plain and with each modifier. The PC reports Shift with the arrows
// and the editing keys as the plain key.
struct ScanCodes {
    unsigned char plain, shift, ctrl, alt;
};

constexpr ScanCodes scanCodes[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157}, {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {82, 82, 146, 162}, {83, 83, 147, 163},
    {73, 73, 132, 153},   {81, 81, 118, 161},   {59, 84, 94, 104},  {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {15, 15, 148, 165},
};
static_assert(std::size(scanCodes) == keyPadChar);

struct Sequence {
    std::string_view text; // the bytes after ESC
    Key key;
    int mods = 0;
    char ch = 0; // for keyPadChar
};

// Parameterised forms (";mod" of xterm, the "$", "^", "@" endings of rxvt) are reduced to
// one of these before the look-up.
constexpr Sequence sequences[] = {
    // Cursor keys, normal and application mode; rxvt's Shift and Ctrl forms.
    {"[A", keyUp},
    {"[B", keyDown},
    {"[C", keyRight},
    {"[D", keyLeft},
    {"OA", keyUp},
    {"OB", keyDown},
    {"OC", keyRight},
    {"OD", keyLeft},
    {"[a", keyUp, modShift},
    {"[b", keyDown, modShift},
    {"[c", keyRight, modShift},
    {"[d", keyLeft, modShift},
    {"Oa", keyUp, modCtrl},
    {"Ob", keyDown, modCtrl},
    {"Oc", keyRight, modCtrl},
    {"Od", keyLeft, modCtrl},
    // Editing keys.
    {"[H", keyHome},
    {"[F", keyEnd},
    {"OH", keyHome},
    {"OF", keyEnd},
    {"[1~", keyHome},
    {"[7~", keyHome},
    {"[4~", keyEnd},
    {"[8~", keyEnd},
    {"[2~", keyIns},
    {"[3~", keyDel},
    {"[5~", keyPgUp},
    {"[6~", keyPgDn},
    {"[Z", keyBackTab},
    // Function keys: SS3 F1-F4, the Linux console's F1-F5, the numbered forms.
    {"OP", keyF1},
    {"OQ", keyF2},
    {"OR", keyF3},
    {"OS", keyF4},
    {"[[A", keyF1},
    {"[[B", keyF2},
    {"[[C", keyF3},
    {"[[D", keyF4},
    {"[[E", keyF5},
    {"[11~", keyF1},
    {"[12~", keyF2},
    {"[13~", keyF3},
    {"[14~", keyF4},
    {"[15~", keyF5},
    {"[17~", keyF6},
    {"[18~", keyF7},
    {"[19~", keyF8},
    {"[20~", keyF9},
    {"[21~", keyF10},
    {"[23~", keyF11},
    {"[24~", keyF12},
    // rxvt's Shift+F3 to F10 (its Shift+F1 and F2 are the same as F11 and F12).
    {"[25~", keyF3, modShift},
    {"[26~", keyF4, modShift},
    {"[28~", keyF5, modShift},
    {"[29~", keyF6, modShift},
    {"[31~", keyF7, modShift},
    {"[32~", keyF8, modShift},
    {"[33~", keyF9, modShift},
    {"[34~", keyF10, modShift},
    // The keypad in application mode types its characters.
    {"Oj", keyPadChar, 0, '*'},
    {"Ok", keyPadChar, 0, '+'},
    {"Ol", keyPadChar, 0, ','},
    {"Om", keyPadChar, 0, '-'},
    {"On", keyPadChar, 0, '.'},
    {"Oo", keyPadChar, 0, '/'},
    {"Op", keyPadChar, 0, '0'},
    {"Oq", keyPadChar, 0, '1'},
    {"Or", keyPadChar, 0, '2'},
    {"Os", keyPadChar, 0, '3'},
    {"Ot", keyPadChar, 0, '4'},
    {"Ou", keyPadChar, 0, '5'},
    {"Ov", keyPadChar, 0, '6'},
    {"Ow", keyPadChar, 0, '7'},
    {"Ox", keyPadChar, 0, '8'},
    {"Oy", keyPadChar, 0, '9'},
    {"OX", keyPadChar, 0, '='},
    {"OM", keyPadChar, 0, '\r'},
};

enum class Match { no, partial, yes };

struct Lookup {
    Match match;
    const Sequence* sequence;
};

Lookup lookupSequence(std::string_view text) {
    Match match = Match::no;
    for (const Sequence& s : sequences) {
        if (s.text == text)
            return {Match::yes, &s};
        if (s.text.starts_with(text))
            match = Match::partial;
    }
    return {match, nullptr};
}

void emitScanCode(int code, std::string& out) {
    out += '\0';
    out += static_cast<char>(code);
}

void emitChar(char ch, std::string& out) {
    if (ch == '\0')
        emitScanCode(3, out);
    else
        out += ch;
}

// Alt with a letter, a digit, "-" or "=" (the keys a PC gives an Alt code); 0 for others.
int altScanCode(char ch) {
    struct Row {
        std::string_view keys;
        int firstCode;
    };
    static constexpr Row rows[] = {
        {"1234567890-=", 120}, {"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
    if (ch >= 'a' && ch <= 'z')
        ch = static_cast<char>(ch - 'a' + 'A');
    for (const Row& row : rows) {
        const size_t at = row.keys.find(ch);
        if (at != std::string_view::npos)
            return row.firstCode + static_cast<int>(at);
    }
    return 0;
}

void emitAlt(char ch, std::string& out) {
    if (const int code = altScanCode(ch))
        emitScanCode(code, out);
}

void emitKey(const Sequence& s, int mods, std::string& out) {
    if (s.key == keyPadChar) {
        if (mods & (modAlt | modMeta))
            emitAlt(s.ch, out);
        else
            emitChar(s.ch, out);
        return;
    }
    const ScanCodes& codes = scanCodes[s.key];
    int code = codes.plain;
    if (mods & (modAlt | modMeta))
        code = codes.alt;
    else if (mods & modCtrl)
        code = codes.ctrl;
    else if (mods & modShift)
        code = codes.shift;
    if (code != 0)
        emitScanCode(code, out);
}

bool isFinalByte(char b) {
    return b >= 0x40 && b <= 0x7e;
}

bool isDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether text (the bytes after ESC, starting with "[" or "O") is a whole sequence.
// rxvt ends its Shift forms with "$", which is otherwise an intermediate byte.
bool sequenceComplete(std::string_view text) {
    if (text.starts_with("[["))
        return text.size() == 3;
    const char last = text.back();
    if (text.size() >= 2 && isFinalByte(last))
        return true;
    return last == '$' && text[0] == '[' && isDigits(text.substr(1, text.size() - 2));
}

// The modifier bits of an xterm modifier parameter (1 + Shift 1, Alt 2, Ctrl 4, Meta 8).
int xtermMods(int param) {
    return param >= 2 ? (param - 1) & 15 : 0;
}

// Reduces a complete parameterised sequence to its table form plus modifiers and emits
// its key; an unknown one is dropped.
void emitParameterised(std::string_view text, int mods, std::string& out) {
    if (text.starts_with("[["))
        return;
    const char intro = text[0];
    const char final = text.back();
    const std::string_view params = text.substr(1, text.size() - 2);
    // Up to two numbers split by ";"; an empty one counts as 1.
    int nums[2] = {1, 1};
    int count = 0;
    for (size_t start = 0; !params.empty() && start <= params.size(); ++count) {
        const size_t end = std::min(params.find(';', start), params.size());
        const std::string_view field = params.substr(start, end - start);
        if (count == 2 || (!field.empty() && !isDigits(field)))
            return;
        if (!field.empty()) {
            int n = 0;
            for (char c : field)
                n = std::min(n * 10 + (c - '0'), 10000);
            nums[count] = n;
        }
        start = end + 1;
    }
    std::string base;
    int modParam = 1;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (intro != '[' || count == 0)
            return;
        base = "[" + std::to_string(nums[0]) + "~";
        if (count == 2)
            modParam = nums[1];
        if (final == '$')
            mods |= modShift;
        else if (final == '^')
            mods |= modCtrl;
        else if (final == '@')
            mods |= modCtrl | modShift;
    } else {
        // Letter forms: ESC [ 1 ; mod X, and ESC O mod X of older terminals.
        if (count == 2 || (count == 1 && intro == '[')) {
            if (nums[0] != 1)
                return;
            modParam = nums[1];
        } else if (count == 1) {
            modParam = nums[0];
        }
        // xterm's modified F1-F4 come as ESC [ 1 ; mod P, their plain form as SS3.
        const bool fKey = intro == '[' && count > 0 && final >= 'P' && final <= 'S';
        base = {fKey ? 'O' : intro, final};
    }
    mods |= xtermMods(modParam);

    const Lookup found = lookupSequence(base);
    if (found.match == Match::yes)
        emitKey(*found.sequence, mods, out);
}

// Resolves the pending bytes as if nothing followed them.
void resolvePending(KeyDecoder& d, std::string& out) {
    std::string_view p = d.pending;
    if (p.size() >= 2 && p[1] == esc && p.size() <= 3) {
        out += esc; // the first of two ESCs is the Esc key
        p.remove_prefix(1);
    }
    if (p.size() == 1)
        out += esc;
    else if (p.size() == 2)
        emitAlt(p[1], out);
    d.pending.clear();
}

// Judges d.pending after a byte was added to a sequence: a known key, a sequence still
// growing, or a complete unknown one.
void judgeSequence(KeyDecoder& d, std::string& out) {
    std::string_view text = std::string_view(d.pending).substr(1);
    int mods = 0;
    if (text[0] == esc) {
        // rxvt sends Alt with a key that has a sequence as ESC before the sequence.
        mods = modAlt;
        text.remove_prefix(1);
    }
    const Lookup found = lookupSequence(text);
    if (found.match == Match::partial)
        return;
    if (found.match == Match::yes)
        emitKey(*found.sequence, mods | found.sequence->mods, out);
    else if (!sequenceComplete(text))
        return;
    else
        emitParameterised(text, mods, out);
    d.pending.clear();
}

void feedByte(KeyDecoder& d, char b, std::string& out) {
    if (d.pending.empty()) {
        if (b == esc)
            d.pending = esc;
        else
            emitChar(b, out);
        return;
    }
    if (d.pending.size() == 2 && d.pending[1] == esc && b != '[' && b != 'O') {
        out += esc; // ESC ESC not going on into a sequence: the first is the Esc key
        d.pending = esc;
    }
    if (d.pending.size() == 1) {
        if (b == esc || b == '[' || b == 'O') {
            d.pending += b;
        } else {
            emitAlt(b, out);
            d.pending.clear();
        }
        return;
    }
    if (static_cast<unsigned char>(b) < 0x20 || static_cast<unsigned char>(b) > 0x7e) {
        // Not part of any sequence: the sequence ends unfinished and the byte is typed.
        resolvePending(d, out);
        feedByte(d, b, out);
        return;
    }
    if (d.pending.size() >= maxPending) {
        if (isFinalByte(b))
            d.pending.clear();
        return;
    }
    d.pending += b;
    judgeSequence(d, out);
}

} // namespace

void decodeKeys(KeyDecoder& d, std::string_view bytes, int elapsedMs, std::string& out) {
    if (!d.pending.empty() && elapsedMs >= escapeWaitMs)
        resolvePending(d, out);
    for (char b : bytes)
        feedByte(d, b, out);
}
