// Runs a program in a pseudo-terminal of its own and shows what it writes through
// libvterm, so tests can read the screen cell by cell, type keys and collect the exit
// status. Waits end as soon as what they wait for is there; nothing sleeps a fixed time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

// Where the programs under test and the helper programs of tests/tools are built.
std::string programPath(std::string_view name); // creator, viewer
std::string toolPath(std::string_view name);

// The words put before a built program's path to start it: an emulator in a cross build, or
// a compatibility layer for another system's programs; none in a native build.
const std::vector<std::string>& programLauncher();
bool runsThroughLauncher();
// The command that starts path: the launcher's words before it for a built program (one in
// the programs' or the tools' directory), path alone for any other.
std::vector<std::string> launchCommand(const std::string& path);

// Whether strace is installed and may trace the programs here; tests that need it skip
// otherwise, with the reason. Under a launcher it would trace the launcher's calls.
bool straceWorks();
std::string straceSkipReason();
// Why systemCall() shows nothing: the launcher's calls are not the program's, or the system
// hides them.
std::string systemCallSkipReason();

constexpr std::chrono::milliseconds defaultTimeout{10000};

// The programs number their 16 colours the PC way (1 blue, 4 red); a terminal numbers
// them the ANSI way (1 red, 4 blue). Both swap the blue and red bits, so each undoes
// the other.
constexpr int paletteToAnsi(int p) {
    return ((p & 1) << 2) | (p & 2) | ((p & 4) >> 2) | (p & 8);
}
constexpr int ansiToPalette(int a) {
    return paletteToAnsi(a);
}

constexpr int colourDefault = -1; // no colour was set: the terminal's own
constexpr int colourRgb = -2;     // a direct 24-bit colour, outside the palette

struct TermCell {
    char32_t ch = U' ';     // first code point; an erased cell reads as a space
    int fg = colourDefault; // ANSI index 0-255, colourDefault or colourRgb
    int bg = colourDefault;
    bool blink = false;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool operator==(const TermCell&) const = default;
};

struct TermPos {
    int column = 0; // 1-based
    int row = 0;
    bool operator==(const TermPos&) const = default;
};

// An xterm-like terminal in libvterm (alternate screen available), fed bytes directly: what
// a terminal would show for them. Positions are 1-based. Not utf8: an 8-bit terminal, which
// takes bytes 0x80-0x9F as C1 controls and has no line drawing but DEC's alternate set.
struct TermView {
    explicit TermView(int rows = 25, int columns = 80, bool utf8 = true);
    ~TermView();
    TermView(const TermView&) = delete;
    TermView& operator=(const TermView&) = delete;

    void feed(std::string_view bytes);
    // Typing: the bytes an xterm would send for the key in the modes set so far.
    void typeKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void typeChar(char32_t ch, VTermModifier mod = VTERM_MOD_NONE);
    // What the terminal has to send back, typed keys and answers to queries; taken out.
    std::string takeAnswer();

    TermCell cell(int column, int row) const;
    // The row's glyphs as UTF-8, trailing blanks dropped unless keepTrailing.
    std::string rowText(int row, bool keepTrailing = false) const;
    // All rows, trailing blanks dropped, each ending in '\n'.
    std::string screenText() const;
    // A new size, as a terminal window resized: libvterm keeps what fits.
    void resize(int rows, int columns);
    // row 0: anywhere on the screen.
    std::optional<TermPos> findText(std::string_view text, int row = 0) const;
    TermPos cursor() const;
    bool cursorVisible() const { return cursorShown; }
    bool altScreen() const { return altScreenOn; }
    int rows() const { return height; }
    int columns() const { return width; }
    // The rows, numbered, and the cursor, for failure messages.
    std::string dump() const;

  private:
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int height = 0;
    int width = 0;
    bool cursorShown = true;
    bool altScreenOn = false;
    std::string answer;

    static void onOutput(const char* bytes, size_t len, void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);
};

struct PtyOptions {
    std::vector<std::string> args; // after the program's name
    std::vector<std::string> env;  // "NAME=value" sets or replaces, "NAME" removes
    std::string workDir;           // empty: the test's own
    int rows = 25;
    int columns = 80;
    bool utf8 = true;                // the terminal decodes UTF-8; else an 8-bit one
    std::string stdinFile;           // when set, standard input comes from this file
    bool stdoutToPipe = false;       // standard output is a pipe, see pipeOutput()
    std::optional<termios> settings; // the terminal's settings at start; else the defaults
    bool controllingTerminal = true; // false: a session of its own without one
    // The terminal's output is full at start, as if an earlier program's had not been read:
    // the program's first write waits. The session's Unread calls keep it so; any other
    // wait reads it.
    bool outputFull = false;
};

// One program in one pseudo-terminal. The program gets TERM=xterm, LANG=C.UTF-8 (no LC_*
// variables), the terminal as stdin, stdout and stderr, and the terminal as its
// controlling terminal (unless the options say otherwise), so a typed 0x03 raises SIGINT. Whatever
// still runs when the session goes away is killed and reaped.
struct PtySession {
    PtySession();
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // path is used as given, not searched for in PATH.
    [[nodiscard]] testing::AssertionResult start(const std::string& path,
                                                 const PtyOptions& options = {});

    // Reads what the program has written so far, without waiting.
    void pump();
    // Pumps until done() holds. done() is tried again whenever the program writes, ends,
    // changes the terminal's flow control or flushes its input. Fails with a dump of the
    // screen on timeout, or at once when the program has ended without done() holding.
    [[nodiscard]] testing::AssertionResult
    waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = defaultTimeout,
              std::string_view what = "condition");
    // row 0: anywhere on the screen.
    [[nodiscard]] testing::AssertionResult
    waitForText(std::string_view text, int row = 0,
                std::chrono::milliseconds timeout = defaultTimeout);
    // Until the terminal has neither ICANON nor ECHO: the program is ready for keys. A
    // change of those flags alone raises no event, so they are also looked at every 10 ms.
    [[nodiscard]] testing::AssertionResult
    waitForRaw(std::chrono::milliseconds timeout = defaultTimeout);
    // The exit code, or 128 + the signal that ended the program (see exitSignal); all
    // output is read first. -1 and a test failure when it still runs at the timeout.
    int waitForExit(std::chrono::milliseconds timeout = defaultTimeout,
                    std::source_location where = std::source_location::current());

    // Closes the terminal's master side, as a terminal emulator does when its window is
    // closed: the program's terminal hangs up. What the program wrote before is read first.
    void hangUp();

    // A terminal that has stopped reading, as a frozen remote session: the Unread calls read
    // nothing the program writes, so its writes fill the terminal and then wait.
    // sendBytesUnread types what the terminal's input takes of the bytes at once and returns
    // how many it took.
    size_t sendBytesUnread(std::string_view bytes);
    // As waitForExit, but reads nothing the program writes until it has ended.
    int waitForExitUnread(std::chrono::milliseconds timeout = defaultTimeout,
                          std::source_location where = std::source_location::current());
    // The number of the system call the program is inside, or -1 while it runs; nullopt
    // where the system does not show it (/proc/PID/syscall), as under a strict ptrace scope,
    // and under a launcher.
    std::optional<long> systemCall() const;
    // The program sleeps inside write(2), as it does on a full terminal.
    bool waitsInWrite() const;
    // The bytes a read of the terminal could take now: in canonical mode, those of the
    // complete lines.
    size_t waitingInput() const;

    // The file status flags (O_NONBLOCK and the rest) of the terminal's open file
    // description, which the program shares with whoever started it, as with a shell.
    int statusFlags() const;
    // What a program reading the terminal after this one gets at once, in the terminal's
    // settings of now: complete lines when they are canonical. Taken out of the input.
    std::string takeWaitingInput();

    bool running() const { return pid > 0 && !ended; }
    // User and system time the program has used, known once it has ended.
    std::chrono::microseconds cpuTime() const { return cpu; }
    int exitSignal() const { return endSignal; } // 0 after a normal exit
    pid_t processId() const { return pid; }
    void sendSignal(int sig);
    // The terminal's window resized: what was written so far is read at the old size, then
    // the terminal takes the new one and the program gets SIGWINCH.
    void resize(int rows, int columns);

    // Typing. Keys and characters go through libvterm's own encoder, so they arrive
    // as an xterm would send them in the modes the program has set.
    void sendBytes(std::string_view bytes);
    void sendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void sendChar(char32_t ch, VTermModifier mod = VTERM_MOD_NONE);

    // The screen as the terminal shows it.
    const TermView& term() const { return *view; }
    TermCell cell(int column, int row) const { return view->cell(column, row); }
    std::string rowText(int row, bool keepTrailing = false) const {
        return view->rowText(row, keepTrailing);
    }
    std::string screenText() const { return view->screenText(); }
    std::optional<TermPos> findText(std::string_view text, int row = 0) const {
        return view->findText(text, row);
    }
    TermPos cursor() const { return view->cursor(); }
    bool cursorVisible() const { return view->cursorVisible(); }

    // Every byte the program wrote to the terminal, and to the pipe in stdoutToPipe mode.
    const std::string& rawOutput() const { return raw; }
    const std::string& pipeOutput() const { return piped; }

    // The terminal's settings as the program found them, and as they are now (also after
    // the program has ended: the session keeps the terminal open).
    const termios& settingsAtStart() const { return startSettings; }
    termios settingsNow() const;

    // The screen, cursor and last bytes received, for failure messages.
    std::string dump() const;

  private:
    std::unique_ptr<TermView> view; // never null; remade at start in the program's size
    int master = -1;
    int slave = -1; // kept open so the settings survive the program
    int pipeRead = -1;
    int pidFd = -1;
    pid_t pid = -1;
    bool ended = false;
    int status = -1;
    int endSignal = 0;
    std::chrono::microseconds cpu{0};
    termios startSettings{};
    std::string raw;
    std::string piped;
    std::string reply; // typed or answered, not yet written to the terminal

    void readOutput();
    void reapIfEnded();
    void writeReply();
    testing::AssertionResult waitFor(const std::function<bool()>& done,
                                     std::chrono::milliseconds timeout, std::string_view what,
                                     std::chrono::milliseconds recheck);
};

// Compares two terminal settings field by field; the failure names what differs.
testing::AssertionResult sameSettings(const termios& expected, const termios& actual);

// Whether the last colour sequence (SGR) in a program's output resets the colours to the
// terminal's own.
bool endsWithDefaultColours(const std::string& raw);
