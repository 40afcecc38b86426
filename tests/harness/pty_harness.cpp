#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "child_environment.h"
#include "utf8_text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often waitForRaw looks at the settings again when nothing else happens: a change
// of ICANON or ECHO alone raises no event on the master side.
constexpr milliseconds settingsRecheck{10};

// Printable ASCII as it is, everything else as \xNN.
std::string visibleBytes(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        // The backslash is escaped as well, to \x5C, so that text the program printed cannot be
        // mistaken for an escaped byte.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

// The result points into s and is valid only as long as s is unchanged. A string no longer than n
// comes back whole.
std::string_view tail(const std::string& s, size_t n) {
    return std::string_view(s).substr(s.size() > n ? s.size() - n : 0);
}

int colourIndex(const VTermColor& c) {
    // The default flags are tested first because a default colour also carries an ordinary indexed
    // or RGB value, which would otherwise be reported.
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        return colourDefault;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return c.indexed.idx;
    return colourRgb;
}

std::vector<std::string> childEnvironment(const PtyOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // The tester's own locale, terminal type and window size are left out, so that a run does
        // not depend on where it is started. The options' changes are applied last and can
        // override the fixed TERM and LANG too.
        if (entry.starts_with("LC_") || hasName(entry, "TERM") || hasName(entry, "LANG") ||
            hasName(entry, "COLUMNS") || hasName(entry, "LINES"))
            continue;
        env.push_back(entry);
    }
    env.emplace_back("TERM=xterm");
    env.emplace_back("LANG=C.UTF-8");
    applyChanges(env, options.env);
    return env;
}

void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    // Marks the descriptor as gone, so a second call does nothing and cannot close a number that
    // has been given out again.
    fd = -1;
}

// Between fork and exec only async-signal-safe calls: the child reports a failure as
// its errno through the error pipe.
[[noreturn]] void failInChild(int errorPipe, int err) {
    ssize_t ignored = write(errorPipe, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

[[noreturn]] void runChild(const std::string& path, char* const* argv, char* const* envp,
                           const std::string& workDir, bool controlling, int slave, int in, int out,
                           int errorPipe) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored SIGINT would survive exec; the program must see the defaults.
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    // TIOCSCTTY is granted only to a session leader without a controlling terminal, so setsid has
    // to come first.
    if (setsid() < 0 || (controlling && ioctl(slave, TIOCSCTTY, 0) < 0))
        failInChild(errorPipe, errno);
    // Standard error goes to the terminal even when output goes to a pipe. The copies made by dup2
    // stay open across exec, while the close-on-exec originals disappear with it.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(slave, 2) < 0)
        failInChild(errorPipe, errno);
    if (!workDir.empty() && chdir(workDir.c_str()) < 0)
        failInChild(errorPipe, errno);
    execve(path.c_str(), argv, envp);
    failInChild(errorPipe, errno);
}

testing::AssertionResult systemFailure(std::string_view what) {
    return testing::AssertionFailure() << what << ": " << std::strerror(errno);
}

// Writes to the terminal's slave side until it takes no more: what nobody read of an earlier
// program's output. The kernel moves what was written on to the master side in the
// background, which makes room again: full is when no room has come for 200 ms. The
// description's flags are as they were afterwards.
bool fillOutput(int slave) {
    const int flags = fcntl(slave, F_GETFL);
    if (flags < 0 || fcntl(slave, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    const std::string dots(4096, '.');
    bool full = false;
    while (!full) {
        const ssize_t n = write(slave, dots.data(), dots.size());
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
        pollfd p{slave, POLLOUT, 0};
        full = n < 0 && errno == EAGAIN && poll(&p, 1, 200) == 0;
    }
    // The program's standard streams will share this open file description, so a leftover
    // O_NONBLOCK would change how its writes behave. Failing to restore the flags therefore counts
    // as failure, even when the terminal is full.
    return fcntl(slave, F_SETFL, flags) == 0 && full;
}

} // namespace

std::string programPath(std::string_view name) {
    return std::string(VORNAKIL_BIN_DIR) + "/" + std::string(name);
}

std::string toolPath(std::string_view name) {
    return std::string(VORNAKIL_TEST_TOOLS_DIR) + "/" + std::string(name);
}

const std::vector<std::string>& programLauncher() {
    // The macro supplies the list's elements; with none, the list is empty and programs are
    // started directly.
    static const std::vector<std::string> words{VORNAKIL_PROGRAM_LAUNCHER};
    return words;
}

bool runsThroughLauncher() {
    return !programLauncher().empty();
}

std::vector<std::string> launchCommand(const std::string& path) {
    // Only programs from the two build directories get the launcher; a system program such as
    // /bin/sh runs directly. programPath("") ends in a slash, so a neighbouring directory whose
    // name merely starts the same does not match.
    const bool built = path.starts_with(programPath("")) || path.starts_with(toolPath(""));
    std::vector<std::string> command = built ? programLauncher() : std::vector<std::string>{};
    command.push_back(path);
    return command;
}

namespace {

// The program the launcher's words start: the first word, or after setarch and its options
// the first path.
std::string launcherName() {
    const std::vector<std::string>& words = programLauncher();
    if (words.empty())
        return "";
    if (words.front() != "setarch" && !words.front().ends_with("/setarch"))
        return words.front();
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i].starts_with("/"))
            return words[i];
    return words.front();
}

} // namespace

bool straceWorks() {
    // Traces a trivial command as a trial, since strace may be installed where tracing is
    // forbidden. With a launcher the trial is not run at all.
    return !runsThroughLauncher() && std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

std::string straceSkipReason() {
    if (runsThroughLauncher())
        return "the programs run through " + launcherName() +
               ", whose system calls strace would see instead of theirs";
    return "strace is missing or cannot trace here";
}

std::string systemCallSkipReason() {
    if (runsThroughLauncher())
        return "the programs run through " + launcherName() + ", whose system calls are not theirs";
    return "the system does not show what a program waits in";
}

TermView::TermView(int rows, int columns, bool utf8) : height(rows), width(columns) {
    vt = vterm_new(height, width);
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    // libvterm keeps this pointer and passes it back to the callbacks, so the view must stay at
    // the same address for as long as vt exists.
    vterm_output_set_callback(vt, onOutput, this);
    screen = vterm_obtain_screen(vt);
    // Static because libvterm stores the pointer to the table and does not copy the table.
    static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, onTermProp,
                                                   nullptr, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // libvterm keeps a second buffer for the alternate screen only when asked to.
    vterm_screen_enable_altscreen(screen, 1);
    // The screen must be reset before its first use; doing so after the callbacks are set lets
    // them hear of the initial properties.
    vterm_screen_reset(screen, 1);
}

TermView::~TermView() {
    vterm_free(vt);
}

// libvterm calls this both when it answers a query found in fed bytes and when it encodes a typed
// key. The bytes wait in answer until writeReply takes them, so both kinds reach the program in
// the order they arose.
void TermView::onOutput(const char* bytes, size_t len, void* user) {
    static_cast<TermView*>(user)->answer.append(bytes, len);
}

int TermView::onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* view = static_cast<TermView*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE)
        view->cursorShown = value->boolean != 0;
    else if (prop == VTERM_PROP_ALTSCREEN)
        view->altScreenOn = value->boolean != 0;
    // Nonzero tells libvterm that the property was accepted.
    return 1;
}

void TermView::feed(std::string_view bytes) {
    vterm_input_write(vt, bytes.data(), bytes.size());
}

void TermView::typeKey(VTermKey key, VTermModifier mod) {
    vterm_keyboard_key(vt, key, mod);
}

void TermView::typeChar(char32_t ch, VTermModifier mod) {
    vterm_keyboard_unichar(vt, ch, mod);
}

std::string TermView::takeAnswer() {
    std::string out;
    // Leaves answer empty, so that no byte is sent twice.
    out.swap(answer);
    return out;
}

TermCell TermView::cell(int column, int row) const {
    TermCell out;
    // Columns and rows count from 1 here and from 0 in libvterm: column 1 of row 9 is {8, 0}. A
    // position off the screen gives a default cell.
    if (column < 1 || column > width || row < 1 || row > height)
        return out;
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &c);
    // 0 is a cell never written or erased; ~0 the right half of a wide glyph.
    if (c.chars[0] != 0 && c.chars[0] != static_cast<uint32_t>(-1))
        out.ch = c.chars[0];
    out.fg = colourIndex(c.fg);
    out.bg = colourIndex(c.bg);
    out.blink = c.attrs.blink != 0;
    out.bold = c.attrs.bold != 0;
    out.reverse = c.attrs.reverse != 0;
    out.underline = c.attrs.underline != 0;
    return out;
}

std::string TermView::rowText(int row, bool keepTrailing) const {
    std::string out;
    if (row < 1 || row > height)
        return out;
    for (int col = 0; col < width; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, col}, &c);
        // The glyph was already added with its left half; a space here would push the rest of the
        // row one column to the right.
        if (c.chars[0] == static_cast<uint32_t>(-1))
            continue;
        if (c.chars[0] == 0)
            out += ' ';
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
            appendUtf8(out, c.chars[i]);
    }
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    if (!keepTrailing)
        out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string TermView::screenText() const {
    std::string out;
    for (int row = 1; row <= height; ++row)
        out += rowText(row) + "\n";
    return out;
}

void TermView::resize(int rows, int columns) {
    vterm_set_size(vt, rows, columns);
    height = rows;
    width = columns;
}

// Compares one code point per cell, so an index in glyphs is a column even after characters of
// several bytes: index 4 is column 5. Rows are searched one by one, so text that wraps onto the
// next row is not found. Row 0 searches the whole screen, and a row below the last one finds
// nothing.
std::optional<TermPos> TermView::findText(std::string_view text, int row) const {
    std::u32string needle = decodeUtf8(text);
    int first = row > 0 ? row : 1;
    int last = row > 0 ? std::min(row, height) : height;
    for (int r = first; r <= last; ++r) {
        std::u32string glyphs;
        for (int col = 1; col <= width; ++col)
            glyphs += cell(col, r).ch;
        size_t at = glyphs.find(needle);
        if (at != std::u32string::npos)
            return TermPos{static_cast<int>(at) + 1, r};
    }
    return std::nullopt;
}

TermPos TermView::cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    return TermPos{p.col + 1, p.row + 1};
}

std::string TermView::dump() const {
    std::ostringstream out;
    TermPos c = cursor();
    out << "screen " << width << "x" << height << ", cursor at column " << c.column << " row "
        << c.row << (cursorShown ? "" : " (hidden)") << "\n";
    for (int row = 1; row <= height; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        out << number << rowText(row) << "\n";
    }
    return out.str();
}

PtySession::PtySession() : view(std::make_unique<TermView>()) {}

PtySession::~PtySession() {
    // Once a child has been reaped its number may belong to another process, so only a child not
    // yet waited for is killed.
    if (pid > 0 && !ended) {
        kill(-pid, SIGKILL); // its process group, helpers it started included
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    closeFd(master);
    closeFd(slave);
    closeFd(pipeRead);
    closeFd(pidFd);
}

testing::AssertionResult PtySession::start(const std::string& path, const PtyOptions& options) {
    if (master >= 0)
        return testing::AssertionFailure() << "a session runs one program only";

    // Descriptors kept in members are left open when a later step fails; the destructor closes
    // them. Only the local ones, in and out, are closed on the failure paths below.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return systemFailure("posix_openpt");
    char name[128];
    if (grantpt(master) < 0 || unlockpt(master) < 0 || ptsname_r(master, name, sizeof name) != 0)
        return systemFailure("pseudo-terminal set-up");
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return systemFailure(name);
    if (options.settings && tcsetattr(slave, TCSANOW, &*options.settings) < 0)
        return systemFailure("tcsetattr");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (ioctl(master, TIOCSWINSZ, &size) < 0)
        return systemFailure("TIOCSWINSZ");
    // Packet mode wakes the reader when the program changes flow control or flushes its
    // input, as raw-mode set-ups usually do.
    int on = 1;
    if (ioctl(master, TIOCPKT, &on) < 0)
        return systemFailure("TIOCPKT");
    // readOutput reads until nothing is left, which on a blocking descriptor would hang.
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) < 0)
        return systemFailure("fcntl");
    // Read after options.settings went in, so this is what the program finds at its start and what
    // waitForExit later compares with.
    if (tcgetattr(slave, &startSettings) < 0)
        return systemFailure("tcgetattr");
    if (options.outputFull && !fillOutput(slave))
        return systemFailure("filling the terminal's output");

    // Replaces the constructor's default view by one of the terminal's size, so that lines wrap
    // and scroll where the program expects.
    view = std::make_unique<TermView>(options.rows, options.columns, options.utf8);

    int in = slave;
    if (!options.stdinFile.empty()) {
        in = open(options.stdinFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return systemFailure(options.stdinFile);
    }
    int out = slave;
    int errorPipe[2];
    if (options.stdoutToPipe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) < 0) {
            // The message is made before close is called, since close may change errno.
            testing::AssertionResult failure = systemFailure("pipe2");
            if (in != slave)
                close(in);
            return failure;
        }
        pipeRead = fds[0];
        out = fds[1];
        fcntl(pipeRead, F_SETFL, fcntl(pipeRead, F_GETFL) | O_NONBLOCK);
    }
    if (pipe2(errorPipe, O_CLOEXEC) < 0) {
        testing::AssertionResult failure = systemFailure("pipe2");
        if (in != slave)
            close(in);
        if (out != slave)
            close(out);
        return failure;
    }

    // Strings and pointer arrays are built before the fork because allocating memory is not
    // async-signal-safe. The pointers refer to these strings, which must stay unchanged until the
    // child has called exec.
    std::vector<std::string> argStrings = launchCommand(path);
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStrings = childEnvironment(options);
    std::vector<char*> argv = pointersTo(argStrings);
    std::vector<char*> envp = pointersTo(envStrings);

    pid_t child = fork();
    if (child == 0)
        runChild(argStrings.front(), argv.data(), envp.data(), options.workDir,
                 options.controllingTerminal, slave, in, out, errorPipe[1]);
    // The closes below may overwrite the reason for a failed fork.
    int forkErrno = errno;
    // While the parent held this end open, the read below would never come to the end of the pipe.
    close(errorPipe[1]);
    if (in != slave)
        close(in);
    if (out != slave)
        close(out);
    if (child < 0) {
        close(errorPipe[0]);
        errno = forkErrno;
        return systemFailure("fork");
    }

    int childErrno = 0;
    ssize_t n;
    // Blocks until the child has either called exec or failed. A successful exec closes the
    // close-on-exec write end and read gives 0; otherwise the child's errno arrives as one whole
    // int.
    while ((n = read(errorPipe[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(errorPipe[0]);
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        // Reaps the child that could not start. pid is still unset, so a later wait reports that
        // no program was started.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return testing::AssertionFailure()
               << "cannot start " << path << ": " << std::strerror(childErrno);
    }
    pid = child;
    // glibc 2.36 declares pidfd_open without C linkage, so go through syscall.
    pidFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidFd < 0)
        return systemFailure("pidfd_open");
    return testing::AssertionSuccess();
}

void PtySession::readOutput() {
    if (master < 0)
        return;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Ends the loop at EAGAIN, when all that has arrived so far is read, and at any other
        // error alike.
        if (n <= 0)
            break;
        // A packet is either data after a zero byte, or a single status byte.
        if (buf[0] != TIOCPKT_DATA)
            continue;
        // Without the leading packet byte: a read of 6 bytes adds 5 to the log and to the screen.
        std::string_view data(buf + 1, static_cast<size_t>(n - 1));
        raw += data;
        view->feed(data);
    }
    // At the end of the pipe its descriptor is closed, which ends this loop and also takes it out
    // of waitFor's poll set; a pipe with no writer left would wake that poll again and again.
    // EAGAIN leaves it open for the next call.
    while (pipeRead >= 0) {
        ssize_t n = read(pipeRead, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            piped.append(buf, static_cast<size_t>(n));
        else if (n == 0)
            closeFd(pipeRead);
        else
            break;
    }
}

// Writes libvterm's answers and typed keys. When the terminal's input is full, keeps
// reading the program's output meanwhile, since the program may be blocked writing.
void PtySession::writeReply() {
    // New answers queue behind bytes not yet sent, so that order is kept. One deadline covers the
    // whole queue, however many partial writes it takes.
    reply += view->takeAnswer();
    auto deadline = Clock::now() + defaultTimeout;
    while (!reply.empty() && master >= 0) {
        ssize_t n = write(master, reply.data(), reply.size());
        if (n > 0) {
            reply.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (n < 0 && errno == EAGAIN && left.count() > 0) {
            pollfd p{master, POLLIN | POLLOUT, 0};
            poll(&p, 1, static_cast<int>(left.count()));
            readOutput();
            // Output read while waiting may hold further queries; their answers join the end of
            // the queue and are sent by this same loop.
            reply += view->takeAnswer();
            continue;
        }
        ADD_FAILURE() << "the terminal takes no more input: " << visibleBytes(reply) << "\n"
                      << dump();
        // Dropped after the failure is recorded, so that the next pump does not wait for the same
        // bytes again.
        reply.clear();
    }
}

void PtySession::pump() {
    readOutput();
    writeReply();
}

void PtySession::reapIfEnded() {
    if (pid <= 0 || ended)
        return;
    int st = 0;
    rusage usage{};
    // WNOHANG makes wait4 give 0 while the program runs, so this never blocks. The usage it fills
    // in belongs to this child and the descendants it waited for.
    if (wait4(pid, &st, WNOHANG, &usage) != pid)
        return;
    ended = true;
    cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    if (WIFSIGNALED(st)) {
        endSignal = WTERMSIG(st);
        status = 128 + endSignal;
    } else {
        status = WEXITSTATUS(st);
    }
    // The pidfd of an ended process stays readable for good, so it is of no more use for polling.
    closeFd(pidFd);
    // Everything it wrote before it ended is readable now.
    pump();
}

testing::AssertionResult PtySession::waitFor(const std::function<bool()>& done,
                                             milliseconds timeout, std::string_view what,
                                             milliseconds recheck) {
    if (pid <= 0)
        return testing::AssertionFailure() << what << ": no program was started";
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Reaping pumps once more after the end, and done is asked before ended is looked at. A
        // condition met only by the program's last output is therefore still a success.
        pump();
        reapIfEnded();
        if (done())
            return testing::AssertionSuccess();
        if (ended)
            return testing::AssertionFailure()
                   << what << ": not reached; the program ended with status " << status << "\n"
                   << dump();
        // Rounded up, since poll takes whole milliseconds: 0.4 ms left becomes 1, where rounding
        // down would give up early. The condition is tested before the time, so it gets one more
        // look after the last poll.
        auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return testing::AssertionFailure()
                   << what << ": not reached within " << timeout.count() << " ms\n"
                   << dump();
        // With a recheck of 10 ms and 500 ms left, poll sleeps 10 at most and the condition is
        // tested again. Zero leaves the waking to events and the deadline.
        if (recheck.count() > 0)
            left = std::min(left, recheck);
        pollfd fds[3];
        nfds_t count = 0;
        // After hangUp master is -1; poll ignores negative descriptors, so the wait goes on with
        // the remaining ones.
        fds[count++] = {master, POLLIN, 0};
        if (pipeRead >= 0)
            fds[count++] = {pipeRead, POLLIN, 0};
        if (pidFd >= 0)
            fds[count++] = {pidFd, POLLIN, 0};
        poll(fds, count, static_cast<int>(left.count()));
    }
}

testing::AssertionResult PtySession::waitUntil(const std::function<bool()>& done,
                                               milliseconds timeout, std::string_view what) {
    return waitFor(done, timeout, what, milliseconds{0});
}

testing::AssertionResult PtySession::waitForText(std::string_view text, int row,
                                                 milliseconds timeout) {
    std::string what = "text \"" + std::string(text) + "\"";
    if (row > 0)
        what += " on row " + std::to_string(row);
    return waitFor([&] { return findText(text, row).has_value(); }, timeout, what, milliseconds{0});
}

testing::AssertionResult PtySession::waitForRaw(milliseconds timeout) {
    return waitFor(
        [&] {
            termios t = settingsNow();
            // Both bits must be off: a terminal that reads key by key but still echoes does not
            // count yet.
            return (t.c_lflag & (ICANON | ECHO)) == 0;
        },
        timeout, "raw mode (ICANON and ECHO off)", settingsRecheck);
}

int PtySession::waitForExit(milliseconds timeout, std::source_location where) {
    testing::AssertionResult result =
        waitFor([&] { return ended; }, timeout, "the program's end", milliseconds{0});
    if (!result) {
        // Reports the failure at the calling test's line, which where captured, instead of at this
        // one. The -1 returned is no possible exit status, so a comparison in the test fails as
        // well.
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << result.message();
        return -1;
    }
    // A launcher's helper in the program's process group may give the terminal back after
    // the program itself has ended (Wine's console does): that is waited for too, while the
    // helper runs, for a few seconds at most.
    if (runsThroughLauncher()) {
        const auto until = Clock::now() + milliseconds{3000};
        // Signal 0 sends nothing and only asks whether the group still has a process. The loop
        // ends as soon as the group is gone, the starting settings are back or the time is up.
        while (kill(-pid, 0) == 0 && !sameSettings(startSettings, settingsNow()) &&
               Clock::now() < until) {
            pump();
            // With no descriptors this is just a sleep of 10 ms.
            poll(nullptr, 0, 10);
        }
        pump();
    }
    return status;
}

void PtySession::hangUp() {
    // What the program has written so far is saved first, since closing the master discards it.
    // The slave stays open in the session, so the settings can still be read.
    pump();
    closeFd(master);
    reply.clear();
}

// Unlike sendBytes, this neither reads output nor waits for room. The master is non-blocking, so a
// full terminal ends the loop, and a result smaller than bytes.size() tells how much was accepted.
size_t PtySession::sendBytesUnread(std::string_view bytes) {
    size_t taken = 0;
    while (master >= 0 && taken < bytes.size()) {
        const ssize_t n = write(master, bytes.data() + taken, bytes.size() - taken);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        taken += static_cast<size_t>(n);
    }
    return taken;
}

int PtySession::waitForExitUnread(milliseconds timeout, std::source_location where) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Reads what the program wrote only once it has ended.
        reapIfEnded();
        if (ended)
            return status;
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        // Without a pidfd there would be nothing to wake the poll below, so that counts as failure
        // at once.
        if (left.count() <= 0 || pidFd < 0) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "the program still runs after " << timeout.count()
                << " ms with its output unread";
            return -1;
        }
        // Only the end of the process is watched. Polling or reading the master would make room
        // for a program blocked in a write, which is the very state this wait has to preserve.
        pollfd p{pidFd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

std::optional<long> PtySession::systemCall() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (runsThroughLauncher() || !running() || !(in >> first))
        return std::nullopt;
    // The file starts with the number of the call the process is blocked in, or with the word
    // "running" when it is not blocked. On x86-64 a process blocked in write gives 1. No value at
    // all means that the answer cannot be had here.
    return first == "running" ? -1 : std::stol(first);
}

bool PtySession::waitsInWrite() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, state;
    stat >> field >> field >> state; // pid, (name), state: the programs' names hold no space
    // Both parts are needed: sleeping alone fits any call that waits, and the call alone does not
    // show that the process sleeps.
    return state == "S" && systemCall() == SYS_write;
}

size_t PtySession::waitingInput() const {
    int bytes = 0;
    // TIOCINQ asks the slave how much typed input is ready to be read, without taking it. A failed
    // request also gives 0.
    if (slave < 0 || ioctl(slave, TIOCINQ, &bytes) < 0)
        return 0;
    return static_cast<size_t>(bytes);
}

int PtySession::statusFlags() const {
    // The program's standard streams on the terminal share this open file description, so an
    // O_NONBLOCK it sets there shows up here.
    return slave >= 0 ? fcntl(slave, F_GETFL) : -1;
}

std::string PtySession::takeWaitingInput() {
    std::string out;
    const int flags = statusFlags();
    // Non-blocking for the moment, so that the loop ends at EAGAIN when the input is used up. The
    // flags are put back afterwards because the program shares them.
    if (flags < 0 || fcntl(slave, F_SETFL, flags | O_NONBLOCK) < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(slave, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
    }
    fcntl(slave, F_SETFL, flags);
    return out;
}

void PtySession::sendSignal(int sig) {
    if (running())
        kill(pid, sig);
}

void PtySession::resize(int rows, int columns) {
    pump();
    view->resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel sends SIGWINCH to the terminal's foreground process group.
    EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0) << "TIOCSWINSZ: " << std::strerror(errno);
}

void PtySession::sendBytes(std::string_view bytes) {
    // Joins the queue behind any answer still waiting, so that the bytes do not land in the middle
    // of one.
    reply.append(bytes);
    writeReply();
}

void PtySession::sendKey(VTermKey key, VTermModifier mod) {
    // The emulator chooses the bytes by the modes the program has set: cursor up is ESC [ A
    // normally and ESC O A in application cursor mode. They come back through onOutput, and
    // writeReply sends them.
    view->typeKey(key, mod);
    writeReply();
}

void PtySession::sendChar(char32_t ch, VTermModifier mod) {
    view->typeChar(ch, mod);
    writeReply();
}

termios PtySession::settingsNow() const {
    // Without a slave descriptor the result stays all zero.
    termios t{};
    if (slave >= 0)
        tcgetattr(slave, &t);
    return t;
}

std::string PtySession::dump() const {
    std::ostringstream out;
    out << view->dump();
    out << "last bytes received (" << raw.size() << " in all): " << visibleBytes(tail(raw, 400))
        << "\n";
    if (!piped.empty())
        out << "last bytes on the pipe (" << piped.size()
            << " in all): " << visibleBytes(tail(piped, 400)) << "\n";
    return out.str();
}

// Gathers every difference before it answers, so that one failed check shows the whole change.
testing::AssertionResult sameSettings(const termios& expected, const termios& actual) {
    std::ostringstream diff;
    auto flags = [&](const char* name, tcflag_t e, tcflag_t a) {
        // The exclusive or singles out the changed bits: on Linux 0x8a3b against 0x8a31 gives 0xa,
        // which is ICANON (2) and ECHO (8).
        if (e != a)
            diff << " " << name << " expected 0x" << std::hex << e << " actual 0x" << a << std::dec
                 << " (bits 0x" << std::hex << (e ^ a) << std::dec << " differ);";
    };
    flags("c_iflag", expected.c_iflag, actual.c_iflag);
    flags("c_oflag", expected.c_oflag, actual.c_oflag);
    flags("c_cflag", expected.c_cflag, actual.c_cflag);
    flags("c_lflag", expected.c_lflag, actual.c_lflag);
    if (expected.c_line != actual.c_line)
        diff << " c_line expected " << int{expected.c_line} << " actual " << int{actual.c_line}
             << ";";
    static const std::pair<int, const char*> ccNames[] = {
        {VINTR, "VINTR"},       {VQUIT, "VQUIT"},     {VERASE, "VERASE"}, {VKILL, "VKILL"},
        {VEOF, "VEOF"},         {VTIME, "VTIME"},     {VMIN, "VMIN"},     {VSTART, "VSTART"},
        {VSTOP, "VSTOP"},       {VSUSP, "VSUSP"},     {VEOL, "VEOL"},     {VREPRINT, "VREPRINT"},
        {VDISCARD, "VDISCARD"}, {VWERASE, "VWERASE"}, {VLNEXT, "VLNEXT"}, {VEOL2, "VEOL2"}};
    for (int i = 0; i < NCCS; ++i) {
        if (expected.c_cc[i] == actual.c_cc[i])
            continue;
        // Stands for a slot that the table above does not name.
        std::string name = "c_cc[" + std::to_string(i) + "]";
        for (const auto& [index, ccName] : ccNames)
            if (index == i)
                name = ccName;
        diff << " " << name << " expected " << int{expected.c_cc[i]} << " actual "
             << int{actual.c_cc[i]} << ";";
    }
    // Compared through the accessors, since how a speed is stored in termios differs between
    // systems.
    if (cfgetispeed(&expected) != cfgetispeed(&actual) ||
        cfgetospeed(&expected) != cfgetospeed(&actual))
        diff << " speeds differ;";
    if (diff.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "terminal settings differ:" << diff.str();
}

// Looks at the last colour sequence only: "\x1b[31mX\x1b[0m" passes, and so does plain text after
// the reset. The match is exact, so "\x1b[0;1m" fails, and output without any colour sequence
// leaves last empty and fails too.
bool endsWithDefaultColours(const std::string& raw) {
    static const std::regex sgr(R"(\x1b\[[0-9;]*m)");
    std::string last;
    for (auto it = std::sregex_iterator(raw.begin(), raw.end(), sgr); it != std::sregex_iterator();
         ++it)
        last = it->str();
    return last == "\x1b[0m";
}
