#include "tty_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "tty.h"

namespace {

// Besides the keyboard's and the terminal's own, every signal that would end the process
// unnoticed and leave the terminal raw: the run ends by it all the same, terminal given back.
const int notedSignals[] = {SIGINT,   SIGTERM, SIGHUP,    SIGQUIT, SIGTSTP,   SIGCONT,
                            SIGWINCH, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF,
                            SIGXCPU,  SIGPOLL, SIGSTKFLT, SIGPWR};
volatile sig_atomic_t noted[NSIG];
volatile sig_atomic_t anyNoted;
// Only the handler adds to it, and a handler is not run again for SIGCONT while it runs.
volatile sig_atomic_t continues;
// A signal is noted that the console acts on by giving the terminal back: every one but a
// resize and a continue. Output is then cut short rather than waited for.
volatile sig_atomic_t givingBack;
// While the run holds the terminal: its file status flags, for the handler to make its
// writes return at once; else -1. Without it, a signal that came just before a write to a
// terminal that has stopped reading would leave that write waiting.
volatile sig_atomic_t flagsForHandler = -1;
// The pipe a noted signal writes to, made the first time a wait asks for it: made at the
// start, it would take two descriptors before the data file is opened, and under a limit of
// five the file would find none.
volatile sig_atomic_t wakeReadEnd = -1;
volatile sig_atomic_t wakeWriteEnd = -1;
bool wakePipeTried = false;

bool givesTerminalBack(int sig) {
    return sig != SIGCONT && sig != SIGWINCH;
}

void noteSignal(int sig) {
    int savedErrno = errno;
    noted[sig] = 1;
    anyNoted = 1;
    if (sig == SIGCONT)
        continues = continues + 1;
    if (givesTerminalBack(sig)) {
        givingBack = 1;
        const int flags = flagsForHandler;
        if (flags >= 0)
            fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    }
    const int wake = wakeWriteEnd;
    if (wake >= 0) {
        char b = 0;
        ssize_t ignored = write(wake, &b, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

void installHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a wait returns so the signal is acted on
    sigaction(sig, &sa, nullptr);
}

} // namespace

void startNotingSignals() {
    signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit then fails with EFBIG, which the caller reports,
    // instead of ending the run halfway through a record with the terminal still raw.
    signal(SIGXFSZ, SIG_IGN);
    for (int sig : notedSignals)
        installHandler(sig, noteSignal);
}

bool givingBackNoted() {
    return givingBack != 0;
}

void setFlagsForHandler(int flags) {
    flagsForHandler = flags;
}

// Made once; where it cannot be (no descriptors to spare), waits go without it and see a
// signal by their interrupted call alone. The write end is set last, so a handler that runs
// meanwhile finds either no pipe or a whole one.
int wakeDescriptor() {
    if (!wakePipeTried) {
        wakePipeTried = true;
        int ends[2];
        if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeReadEnd = ends[0];
            wakeWriteEnd = ends[1];
        }
    }
    return wakeReadEnd;
}

void drainWake() {
    char drain[64];
    while (read(wakeReadEnd, drain, sizeof drain) > 0) {
    }
}

void stopBySuspend() {
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    installHandler(SIGTSTP, noteSignal);
    noted[SIGCONT] = 0;
}

void dieBySignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

bool ttySignalNoted() {
    return anyNoted != 0;
}

unsigned ttyContinues() {
    return static_cast<unsigned>(continues);
}

int ttyTakeSignal() {
    if (!anyNoted)
        return 0;
    anyNoted = 0;
    // Cleared before the look, so that a signal noted meanwhile keeps it set.
    givingBack = 0;
    int taken = 0;
    for (int sig : notedSignals) {
        if (!noted[sig])
            continue;
        if (taken == 0) {
            noted[sig] = 0;
            taken = sig;
            // Others may still be noted: look again on the next call.
            anyNoted = 1;
        } else if (givesTerminalBack(sig)) {
            givingBack = 1;
        }
    }
    return taken;
}
