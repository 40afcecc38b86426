// The terminal driver's rules, once for every platform, over the primitives each fills in
// (terminal_primitives.h): the terminal taken once and given back exactly once, the keys
// left unread at the end dropped, output written whole or its loss noted, and the last
// write, which gives the terminal back, bounded.
#include "terminal_rules.h"

#include <cstdlib>
#include <string>

#include "file_primitives.h"
#include "line_ends.h"
#include "presenter.h"
#include "terminal_primitives.h"
#include "tty.h"

TerminalPrimitives terminalPrimitives = {terminalCall::take,
                                         terminalCall::takeAgain,
                                         terminalCall::giveBack,
                                         terminalCall::readsKeysRaw,
                                         terminalCall::dropUnreadKeys,
                                         terminalCall::readSize,
                                         terminalCall::write,
                                         terminalCall::cutShort,
                                         terminalCall::startWritesWithoutWaiting,
                                         terminalCall::endWritesWithoutWaiting,
                                         terminalCall::waitForRoom,
                                         terminalCall::beforeLastScreen,
                                         terminalCall::afterLastScreen,
                                         terminalCall::stopProcess,
                                         terminalCall::die,
                                         terminalCall::errorText,
                                         terminalCall::interruptedError,
                                         terminalCall::noRoomError,
                                         terminalCall::storedNothingError,
                                         terminalCall::crLfToFiles};

namespace {

struct DriverState {
    bool started = false;
    int outputError = 0;   // the first failed write to standard output, kept to the end
    LineEnds fileLineEnds; // of output that is no terminal, where it takes CR LF
};

DriverState driver;

bool is(uint16_t error, uint16_t systemError) {
    return error != 0 && error == systemError;
}

// One write of the rest, made again after a signal that came before it moved anything,
// unless output is to be cut short by then.
Moved writeOnce(const char* bytes, size_t size) {
    const TerminalPrimitives& tp = terminalPrimitives;
    for (;;) {
        if (tp.cutShort())
            return {0, tp.interruptedError, false};
        const Moved m = tp.write(bytes, size);
        if (is(m.error, tp.interruptedError) || (is(m.error, tp.noRoomError) && tp.cutShort()))
            continue;
        return m;
    }
}

// Standard output's bytes as a whole, unless a signal that gives the terminal back cuts the
// write short, however long the terminal would keep it waiting; what the terminal shows is
// then unknown, and the next screen goes whole.
void writeUnlessGivingBack(std::string_view bytes) {
    const Transfer t = transferWhole(bytes.size(), [&](size_t done) {
        return writeOnce(bytes.data() + done, bytes.size() - done);
    });
    if (complete(t, bytes.size()))
        return;
    if (is(t.error, terminalPrimitives.interruptedError)) {
        forgetShown(presenter);
        return;
    }
    noteOutputError(t.error);
}

// One write without waiting in the call: when the terminal has no room, it is given the
// patience to take some; no room as the error when it took nothing for that long.
Moved writePatiently(const char* bytes, size_t size) {
    const TerminalPrimitives& tp = terminalPrimitives;
    for (;;) {
        const Moved m = tp.write(bytes, size);
        if (is(m.error, tp.interruptedError))
            continue;
        if (!is(m.error, tp.noRoomError))
            return m;
        if (!tp.waitForRoom(handBackPatienceMs))
            return {0, tp.noRoomError, false};
    }
}

// The last bytes to a terminal, the hand-back and whatever comes after it: written without
// waiting in the call, and given up once the terminal has taken nothing for a while, so that
// one that has stopped reading never holds the end of the run. A terminal that reads,
// however slowly, gets them all.
void writeLastOutput(std::string_view bytes) {
    const TerminalPrimitives& tp = terminalPrimitives;
    if (!tp.startWritesWithoutWaiting()) {
        writeUnlessGivingBack(bytes);
        return;
    }
    const Transfer t = transferWhole(bytes.size(), [&](size_t done) {
        return writePatiently(bytes.data() + done, bytes.size() - done);
    });
    // Giving up on a terminal that has stopped reading is not lost output to report.
    if (!complete(t, bytes.size()) && !is(t.error, tp.noRoomError))
        noteOutputError(t.error);
    tp.endWritesWithoutWaiting();
}

// The last screen and what gives the terminal back after it, then the terminal's settings
// as found. At the end of a run that reads keys, those typed and left unread were meant for
// it, never for the shell: they go. Before a stop they stay, for the run once continued.
void handBack(const Screen& s, bool runEnds) {
    const TerminalPrimitives& tp = terminalPrimitives;
    if (presenter.terminal) {
        tp.beforeLastScreen();
        presentLast(presenter, s, writeLastOutput, tp.afterLastScreen());
    } else if (runEnds) {
        presentLast(presenter, s, writeOutput);
    }
    const bool dropKeys = runEnds && tp.readsKeysRaw();
    tp.giveBack();
    if (dropKeys)
        tp.dropUnreadKeys();
}

} // namespace

void noteOutputError(int error) {
    if (driver.outputError == 0)
        driver.outputError = error != 0 ? error : terminalPrimitives.storedNothingError;
}

void writeOutput(std::string_view bytes) {
    std::string withCrLf;
    if (terminalPrimitives.crLfToFiles && !presenter.terminal) {
        appendWithCrLf(bytes, driver.fileLineEnds, withCrLf);
        bytes = withCrLf;
    }
    if (presenter.stopped && presenter.terminal)
        writeLastOutput(bytes);
    else
        writeUnlessGivingBack(bytes);
}

void ttyStart(bool readsKeys) {
    if (driver.started)
        return;
    driver.started = true;
    presenter.write = writeOutput;
    terminalPrimitives.take(readsKeys);
}

void ttyStop(const Screen& s) {
    if (!driver.started || presenter.stopped)
        return;
    handBack(s, true);
    presenter.stopped = true;
}

void ttyWriteOutput(std::string_view bytes) {
    writeOutput(bytes);
}

int ttyOutputError() {
    return driver.outputError;
}

void ttyReportLostOutput(int error) {
    const std::string text =
        "cannot write to standard output: " + terminalPrimitives.errorText(error);
    systemCall::sayOnStandardStream(2, text.c_str());
}

void ttySuspend(const Screen& s) {
    const TerminalPrimitives& tp = terminalPrimitives;
    if (tp.stopProcess != nullptr) {
        handBack(s, false);
        tp.stopProcess();
        tp.takeAgain();
    }
    ttyRepaintAll();
    ttyPresent(s);
}

void ttyRepaintAll() {
    terminalPrimitives.readSize();
    forgetShown(presenter);
}

void ttyDieBySignal(const Screen& s, int sig) {
    ttyStop(s);
    terminalPrimitives.die(sig);
    std::abort(); // a die that came back: the run must end all the same
}
