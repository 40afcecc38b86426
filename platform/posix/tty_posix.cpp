// The POSIX terminal's calls for the terminal driver's rules (terminal_primitives.h), and its
// input: the settings taken and given back, standard output written, keys waited for and
// read.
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

#include "presenter.h"
#include "terminal_primitives.h"
#include "terminfo_caps.h"
#include "tty_signals.h"

namespace {

struct TerminalState {
    bool readsKeys = true;
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    int controlFd = -1; // the terminal whose settings we change, or -1
    termios saved{};
    bool settingsSaved = false;
    bool settingsSet = false; // the terminal is in the settings set here
    bool rawInput = false;    // standard input is the terminal, keys read raw
    int outputFlags = -1;     // the terminal's file status flags as found, or -1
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

// A hung-up terminal reads as empty for ever, and poll says so.
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

// The terminal's file status flags, taken again whenever the run takes the terminal.
void takeOutputFlags() {
    if (!terminal.outputIsTerminal)
        return;
    terminal.outputFlags = fcntl(STDOUT_FILENO, F_GETFL);
    setFlagsForHandler(terminal.outputFlags);
}

void saveSettings() {
    if (terminal.controlFd >= 0 && tcgetattr(terminal.controlFd, &terminal.saved) == 0)
        terminal.settingsSaved = true;
}

} // namespace

void terminalCall::take(bool readsKeys) {
    terminal.readsKeys = readsKeys;
    terminal.inputIsTerminal = isatty(STDIN_FILENO) == 1;
    terminal.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    // Read once: nothing about the terminal but its size changes during a run.
    presenter.terminal = terminal.outputIsTerminal;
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
    saveSettings();
    readTerminalSize();
    takeOutputFlags();
    startNotingSignals();
    takeSettings();
}

void terminalCall::takeAgain() {
    saveSettings();
    takeOutputFlags();
    takeSettings();
}

// TCSANOW: TCSADRAIN and TCSAFLUSH wait for the output to drain, which a terminal that has
// stopped reading never does.
void terminalCall::giveBack() {
    if (terminal.settingsSet)
        tcsetattr(terminal.controlFd, TCSANOW, &terminal.saved);
    terminal.settingsSet = false;
    terminal.rawInput = false;
}

bool terminalCall::readsKeysRaw() {
    return terminal.rawInput;
}

void terminalCall::dropUnreadKeys() {
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void terminalCall::readSize() {
    readTerminalSize();
}

Moved terminalCall::write(const char* bytes, size_t size) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0)
        return {0, static_cast<uint16_t>(errno), false};
    return {static_cast<size_t>(n), 0, false};
}

bool terminalCall::cutShort() {
    return givingBackNoted();
}

// The open file description is shared with the shell: its flags are put back as they were.
bool terminalCall::startWritesWithoutWaiting() {
    setFlagsForHandler(-1);
    const int flags = terminal.outputFlags;
    return flags >= 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
}

void terminalCall::endWritesWithoutWaiting() {
    fcntl(STDOUT_FILENO, F_SETFL, terminal.outputFlags);
}

bool terminalCall::waitForRoom(int ms) {
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    const int ready = poll(&p, 1, ms);
    return ready > 0 || (ready < 0 && errno == EINTR);
}

void terminalCall::beforeLastScreen() {}

std::string_view terminalCall::afterLastScreen() {
    return {};
}

void (*const terminalCall::stopProcess)() = stopBySuspend;

void terminalCall::die(int sig) {
    dieBySignal(sig);
}

std::string terminalCall::errorText(int error) {
    return std::strerror(error);
}

const uint16_t terminalCall::interruptedError = EINTR;
const uint16_t terminalCall::noRoomError = EAGAIN;
// A write that stored nothing.
const uint16_t terminalCall::storedNothingError = EIO;
const bool terminalCall::crLfToFiles = false;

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
           (terminal.outputIsTerminal && (ttyOutputError() == EIO || hungUp(STDOUT_FILENO)));
}

// Keys come as the terminal's bytes, for the key decoder.
bool ttyReadsPcKeys() {
    return false;
}

// A terminal's window stays when the program ends.
void ttyKeepWindowOpen() {}
