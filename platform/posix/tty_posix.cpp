#include "tty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "posix_io.h"
#include "presenter.h"
#include "terminfo_caps.h"
#include "tty_signals.h"

namespace {

struct TerminalState {
    bool started = false;
    bool readsKeys = true;
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    int controlFd = -1; // the terminal whose settings we change, or -1
    termios saved{};
    bool settingsSaved = false;
    bool settingsSet = false; // the terminal is in the settings set here
    bool rawInput = false;    // standard input is the terminal, keys read raw
    int outputFlags = -1;     // the terminal's file status flags as found, or -1
    int outputError = 0;      // the first failed write to standard output, kept to the end
};

TerminalState terminal;

void readTerminalSize() {
    RenderTarget& target = presenter.target;
    target.rows = screenRows;
    target.columns = screenColumns;
    if (!terminal.outputIsTerminal)
        return;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        target.rows = ws.ws_row;
        target.columns = ws.ws_col;
    }
}

// Echo off, and for a run that reads keys from standard input, keys unbuffered and
// untranslated. A run that reads no keys keeps the line discipline as the shell had it but
// for echo, so that a line typed meanwhile reaches the shell as typed.
void takeSettings() {
    if (terminal.controlFd < 0 || !terminal.settingsSaved)
        return;
    termios set = terminal.saved;
    // ECHONL echoes a newline even with ECHO off; either would move the cursor.
    set.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    const bool raw = terminal.readsKeys && terminal.controlFd == STDIN_FILENO;
    if (raw) {
        set.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN);
        set.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
        // A read returns at once, with nothing when the keys the wait saw are gone: Ctrl-C
        // flushes them, and a read that waited would miss the signal that came with it.
        set.c_cc[VMIN] = 0;
        set.c_cc[VTIME] = 0;
    }
    // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
    if (tcsetattr(terminal.controlFd, TCSANOW, &set) == 0) {
        terminal.settingsSet = true;
        terminal.rawInput = raw;
    }
}

// TCSANOW: TCSADRAIN and TCSAFLUSH wait for the output to drain, which a terminal that has
// stopped reading never does. At the end of a run that reads keys, those typed and left
// unread were meant for it, never for the shell: they go. Before a stop they stay, for
// the run once continued.
void giveSettingsBack(bool runEnds) {
    if (terminal.settingsSet)
        tcsetattr(terminal.controlFd, TCSANOW, &terminal.saved);
    if (runEnds && terminal.rawInput)
        tcflush(STDIN_FILENO, TCIFLUSH);
    terminal.settingsSet = false;
    terminal.rawInput = false;
}

// A hung-up terminal reads as empty for ever, and poll says so.
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void noteOutputError(int error) {
    if (terminal.outputError == 0)
        terminal.outputError = error != 0 ? error : EIO; // EIO: a write that stored nothing
}

// Standard output's bytes as a whole, unless a signal that gives the terminal back cuts the
// write short, however long the terminal would keep it waiting; what the terminal shows is
// then unknown, and the next screen goes whole.
void writeUnlessGivingBack(std::string_view bytes) {
    const Transfer o = writeWholeUnless(STDOUT_FILENO, bytes.data(), bytes.size(), givingBackNoted);
    if (complete(o, bytes.size()))
        return;
    if (o.error == EINTR) {
        forgetShown(presenter);
        return;
    }
    noteOutputError(o.error);
}

// How long the last bytes to a terminal wait for it to take any.
constexpr int handBackPatienceMs = 250;

// One write without waiting in write(2): when the terminal has no room, it is given the
// patience to take some; EAGAIN when it took nothing for that long.
Moved writePatiently(const char* bytes, size_t size) {
    for (;;) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n >= 0)
            return {static_cast<size_t>(n), 0, false};
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return {0, static_cast<uint16_t>(errno), false};
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        const int ready = poll(&p, 1, handBackPatienceMs);
        if (ready <= 0 && !(ready < 0 && errno == EINTR))
            return {0, EAGAIN, false};
    }
}

// The last bytes to a terminal, the hand-back and whatever comes after it: written without
// waiting in write(2), and given up once the terminal has taken nothing for a while, so
// that one that has stopped reading (a frozen remote session) never holds the end of the
// run. A terminal that reads, however slowly, gets them all. The open file description is
// shared with the shell: its flags are put back as they were.
void writeLastOutput(std::string_view bytes) {
    setFlagsForHandler(-1);
    const int flags = terminal.outputFlags;
    if (flags < 0 || fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) {
        writeUnlessGivingBack(bytes);
        return;
    }
    const Transfer t = transferWhole(bytes.size(), [&](size_t done) {
        return writePatiently(bytes.data() + done, bytes.size() - done);
    });
    // Giving up on a terminal that has stopped reading is not lost output to report.
    if (!complete(t, bytes.size()) && t.error != EAGAIN)
        noteOutputError(t.error);
    fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// Every byte for standard output goes through here, so that none is lost unnoticed.
void writeOutput(std::string_view bytes) {
    if (presenter.stopped && terminal.outputIsTerminal)
        writeLastOutput(bytes);
    else
        writeUnlessGivingBack(bytes);
}

// Default colours, a visible cursor and the prompt on a fresh line. The last screen and
// what gives the terminal back go out in one write, which never waits long.
void handBack(const Screen& s, bool runEnds) {
    if (terminal.outputIsTerminal)
        presentLast(presenter, s, writeLastOutput);
    giveSettingsBack(runEnds);
}

// The terminal's file status flags, taken again whenever the run takes the terminal.
void takeOutputFlags() {
    if (!terminal.outputIsTerminal)
        return;
    terminal.outputFlags = fcntl(STDOUT_FILENO, F_GETFL);
    setFlagsForHandler(terminal.outputFlags);
}

} // namespace

void ttyStart(bool readsKeys) {
    if (terminal.started)
        return;
    terminal.started = true;
    terminal.readsKeys = readsKeys;
    terminal.inputIsTerminal = isatty(STDIN_FILENO) == 1;
    terminal.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    // Read once: nothing about the terminal but its size changes during a run.
    presenter.terminal = terminal.outputIsTerminal;
    presenter.write = writeOutput;
    if (terminal.outputIsTerminal) {
        presenter.target = terminfoTarget(std::getenv("TERM"), ttyOutput(STDOUT_FILENO));
        // A first page fits: the buffer is not made again as it grows.
        presenter.buffer.reserve(4096);
    }
    presenter.target.codeset = localeCodeset();
    if (terminal.inputIsTerminal)
        terminal.controlFd = STDIN_FILENO;
    else if (terminal.outputIsTerminal)
        terminal.controlFd = STDOUT_FILENO;
    if (terminal.controlFd >= 0 && tcgetattr(terminal.controlFd, &terminal.saved) == 0)
        terminal.settingsSaved = true;
    readTerminalSize();
    takeOutputFlags();
    startNotingSignals();
    takeSettings();
}

void ttyStop(const Screen& s) {
    if (!terminal.started || presenter.stopped)
        return;
    if (terminal.outputIsTerminal)
        handBack(s, true);
    else
        presentLast(presenter, s, writeOutput);
    giveSettingsBack(true);
    presenter.stopped = true;
}

void ttyWriteOutput(std::string_view bytes) {
    writeOutput(bytes);
}

int ttyOutputError() {
    return terminal.outputError;
}

void ttyReportLostOutput(int error) {
    const std::string line = std::string(program_invocation_short_name) +
                             ": cannot write to standard output: " + std::strerror(error) + "\n";
    writeWhole(STDERR_FILENO, line.data(), line.size());
}

InputWait ttyWaitInput(int timeoutMs) {
    const int wake = wakeDescriptor();
    // Noted before the wake pipe was there, it would otherwise wait until the next signal.
    if (ttySignalNoted())
        return InputWait::signal;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
    int n = poll(fds, wake >= 0 ? 2 : 1, timeoutMs);
    if (n < 0)
        return errno == EINTR ? InputWait::signal : InputWait::ready;
    if (fds[1].revents & POLLIN)
        drainWake();
    if (fds[0].revents != 0)
        return InputWait::ready;
    if (ttySignalNoted())
        return InputWait::signal;
    return n == 0 ? InputWait::timeout : InputWait::signal;
}

long ttyReadInput(char* buffer, size_t size) {
    const ssize_t n = read(STDIN_FILENO, buffer, size);
    const int error = n < 0 ? errno : 0;
    if (error == EINTR || error == EAGAIN)
        return -1;
    // Raw mode's reads return at once, so an empty read alone is no hang-up.
    if (terminal.inputIsTerminal && (error == EIO || (n == 0 && hungUp(STDIN_FILENO))))
        return readHungUp;
    if (n < 0)
        return 0; // a failing keyboard counts as ended
    if (n == 0 && terminal.rawInput)
        return -1; // the raw terminal had nothing after all
    return static_cast<long>(n);
}

bool ttyHungUp() {
    return (terminal.inputIsTerminal && hungUp(STDIN_FILENO)) ||
           (terminal.outputIsTerminal && (terminal.outputError == EIO || hungUp(STDOUT_FILENO)));
}

// Keys come as the terminal's bytes, for the key decoder.
bool ttyReadsPcKeys() {
    return false;
}

void ttySuspend(const Screen& s) {
    if (terminal.outputIsTerminal)
        handBack(s, false);
    else
        giveSettingsBack(false);
    stopBySuspend();
    // Continued: take the terminal again, as the shell may have changed it meanwhile.
    if (terminal.controlFd >= 0 && tcgetattr(terminal.controlFd, &terminal.saved) == 0)
        terminal.settingsSaved = true;
    takeOutputFlags();
    takeSettings();
    ttyRepaintAll();
    ttyPresent(s);
}

void ttyRepaintAll() {
    readTerminalSize();
    forgetShown(presenter);
}

void ttyDieBySignal(const Screen& s, int sig) {
    ttyStop(s);
    dieBySignal(sig);
}

// A terminal's window stays when the program ends.
void ttyKeepWindowOpen() {}
