/*
 * Starts a program with its three standard streams arranged beforehand and collects how it ended.
 * runPlain opens the sources and builds the argument and environment arrays before the fork;
 * runChild puts the descriptors in place and calls exec. The parent waits on a pidfd up to the
 * timeout, then reaps the child. Caught output goes to memory files, so the program cannot block
 * on a full pipe and its text is read after its end.
 */
#include "plain_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "child_environment.h"

extern char** environ;

namespace {

std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    applyChanges(env, changes);
    return env;
}

// The test's descriptor for one standard stream, close-on-exec, or -1 for a closed one.
int sourceFor(const StandardStream& s, int target) {
    switch (s.kind) {
    case StandardStream::Kind::caught:
        return memfd_create("caught", MFD_CLOEXEC);
    case StandardStream::Kind::closed:
        return -1;
    case StandardStream::Kind::path:
        return target == 0 ? open(s.path.c_str(), O_RDONLY | O_CLOEXEC)
                           : open(s.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    case StandardStream::Kind::descriptor:
        // A copy at 3 or above, so that closeSources closes the copy and the test keeps its own
        // descriptor.
        return fcntl(s.fd, F_DUPFD_CLOEXEC, 3);
    }
    return -1;
}

std::string caughtText(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    // The program's writes moved the file offset it shares with this descriptor; pread starts at 0
    // whatever that offset is.
    while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

[[noreturn]] void runChild(const std::string& path, char* const* argv, char* const* envp,
                           const PlainOptions& o, const int (&sources)[3]) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    // Makes the child's pid its process group number too, which kill(-pid) at the timeout relies
    // on.
    setsid();
    // Out of the way of 0 to 2 first, so that no source is overwritten before it is used.
    int moved[3];
    for (int i = 0; i < 3; ++i)
        moved[i] = sources[i] < 0 ? -1 : fcntl(sources[i], F_DUPFD, 10);
    for (int i = 0; i < 3; ++i) {
        if (moved[i] >= 0) {
            if (dup2(moved[i], i) < 0)
                _exit(127);
        } else {
            close(i);
        }
    }
    // The F_DUPFD copies at 10 and above are not close-on-exec, so they are closed here along with
    // whatever else was inherited.
    close_range(3, ~0U, 0);
    if (!o.workDir.empty() && chdir(o.workDir.c_str()) < 0)
        _exit(127);
    auto limit = [](int resource, rlim_t value) {
        rlimit r{};
        getrlimit(resource, &r);
        // The hard limit stays as inherited; a value above it makes setrlimit fail.
        r.rlim_cur = value;
        if (setrlimit(resource, &r) < 0)
            _exit(127);
    };
    if (o.openFiles)
        limit(RLIMIT_NOFILE, *o.openFiles);
    if (o.fileSize)
        limit(RLIMIT_FSIZE, *o.fileSize);
    execve(path.c_str(), argv, envp);
    // A failed set-up or exec thus shows as status 127, with started still true.
    _exit(127);
}

} // namespace

PlainResult runPlain(const std::string& path, const PlainOptions& o,
                     std::chrono::milliseconds timeout) {
    PlainResult result;
    const StandardStream* streams[3] = {&o.in, &o.out, &o.err};
    int sources[3] = {-1, -1, -1};
    auto closeSources = [&] {
        for (int& fd : sources)
            if (fd >= 0)
                close(std::exchange(fd, -1));
    };
    for (int i = 0; i < 3; ++i) {
        if (streams[i]->kind == StandardStream::Kind::closed)
            continue;
        sources[i] = sourceFor(*streams[i], i);
        if (sources[i] < 0) {
            ADD_FAILURE() << "descriptor " << i << " for " << path << ": " << std::strerror(errno);
            closeSources();
            return result;
        }
    }

    std::vector<std::string> argStrings = launchCommand(path);
    // The launcher's words, where there are any, come first, so the child executes
    // argStrings.front(), which need not be path.
    argStrings.insert(argStrings.end(), o.args.begin(), o.args.end());
    std::vector<std::string> envStrings = environmentWith(o.env);
    std::vector<char*> argv = pointersTo(argStrings);
    std::vector<char*> envp = pointersTo(envStrings);

    const pid_t pid = fork();
    if (pid == 0)
        runChild(argStrings.front(), argv.data(), envp.data(), o, sources);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        closeSources();
        return result;
    }
    result.started = true;
    // glibc 2.36 declares pidfd_open without C linkage, so go through syscall.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        pollfd p{pidFd, POLLIN, 0};
        int n;
        while ((n = poll(&p, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
        }
        close(pidFd);
        if (n == 0) {
            result.hung = true;
            kill(-pid, SIGKILL);
            // Reaches the child even if it has not yet called setsid and so leads no group.
            kill(pid, SIGKILL);
        }
    }
    int st = 0;
    rusage usage{};
    while (wait4(pid, &st, 0, &usage) < 0 && errno == EINTR) {
    }
    // A program killed at the timeout by SIGKILL, signal 9, gives 137.
    result.status = WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st);
    result.cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    if (o.out.kind == StandardStream::Kind::caught)
        result.out = caughtText(sources[1]);
    if (o.err.kind == StandardStream::Kind::caught)
        result.err = caughtText(sources[2]);
    closeSources();
    return result;
}
