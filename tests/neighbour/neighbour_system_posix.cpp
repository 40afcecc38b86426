#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "neighbour_system.h"

namespace {

int lockHolder = -1;

// The other user a swapped-in link belongs to, as a game account's would.
constexpr uid_t otherUser = 65534;
constexpr gid_t otherGroup = 65534;

} // namespace

ChildEnd runInChild(const RunCase& c, const std::string& folder, const std::string& output) {
    // The child must not write out again what this process has not written yet.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(125);
        runCase(c);
    }
    ChildEnd end;
    int status = 0;
    if (pid < 0)
        return end;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.started = true;
    end.exited = WIFEXITED(status);
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

std::string caseGivenToChild() {
    const char* text = std::getenv("VORNAKIL_NEIGHBOUR_CASE");
    return text != nullptr ? text : "";
}

bool takeLockElsewhere(const char* name) {
    const int fd = open(name, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 70;
    lock.l_len = 70;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        close(fd);
        return false;
    }
    lockHolder = fd;
    return true;
}

void releaseLockElsewhere() {
    if (lockHolder >= 0)
        close(lockHolder);
    lockHolder = -1;
}

bool renameOver(const char* from, const char* to) {
    return rename(from, to) == 0;
}

bool linksCanBeSwapped() {
    return true;
}

bool swapLink(const char* link, const char* target) {
    const std::string swapped = std::string(link) + ".swap";
    if (symlink(target, swapped.c_str()) != 0)
        return false;
    const bool given = geteuid() != 0 || lchown(swapped.c_str(), otherUser, otherGroup) == 0;
    if (!given || rename(swapped.c_str(), link) != 0) {
        unlink(swapped.c_str());
        return false;
    }
    return true;
}

bool killCanBeTried() {
    return true;
}

void killThisProcess() {
    kill(getpid(), SIGKILL);
    for (;;)
        pause();
}

uint16_t failureCode(Failure f) {
    switch (f) {
    case Failure::io:
        return EIO;
    case Failure::noSpace:
        return ENOSPC;
    case Failure::quota:
        return EDQUOT;
    case Failure::tooLarge:
        return EFBIG;
    case Failure::heldElsewhere:
        return EACCES; // what the cifs client answers for a range another client locks
    }
    return EIO;
}
