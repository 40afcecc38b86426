// The calls the data file's open and the walk to it are made of, on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "open_primitives.h"
#include "path_walk.h"

namespace {

int errnoOf(int result) {
    return result >= 0 ? 0 : errno;
}

// openat and fstat, made again when a signal interrupts them (a window resized during a slow
// network look, say). As the calls themselves: -1 with errno set on failure.
int openUninterrupted(int at, const char* path, int flags) {
    int fd;
    do
        fd = openat(at, path, flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int statUninterrupted(int fd, struct stat& st) {
    int result;
    do
        result = fstat(fd, &st);
    while (result != 0 && errno == EINTR);
    return result;
}

ObjectKind kindOfMode(mode_t mode) {
    return S_ISREG(mode)   ? ObjectKind::regular
           : S_ISDIR(mode) ? ObjectKind::folder
                           : ObjectKind::other;
}

FileIdentity identityOfStat(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_nlink)};
}

int openEntry(int at, const std::string& entry, int& handle) {
    handle = openUninterrupted(at, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    return errnoOf(handle);
}

int openRoot(int& handle) {
    handle = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return errnoOf(handle);
}

int stepFacts(int handle, StepFacts& facts) {
    struct stat st;
    if (statUninterrupted(handle, st) != 0)
        return errno;
    facts.link = S_ISLNK(st.st_mode);
    facts.kind = kindOfMode(st.st_mode);
    facts.id = identityOfStat(st);
    facts.owner = st.st_uid;
    return 0;
}

int readLink(int handle, std::string& target) {
    char buffer[PATH_MAX];
    ssize_t n;
    do
        n = readlinkat(handle, "", buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    if (static_cast<size_t>(n) == sizeof buffer)
        return ENAMETOOLONG;
    target.assign(buffer, static_cast<size_t>(n));
    return 0;
}

void closeHandle(int handle) {
    close(handle);
}

uint32_t runningUser() {
    return geteuid();
}

uint16_t listFolder(std::vector<std::string>& names, bool& listable) {
    DIR* dir = opendir(".");
    listable = dir != nullptr;
    if (dir == nullptr)
        return static_cast<uint16_t>(errno);
    errno = 0;
    while (const dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    const int readError = errno;
    closedir(dir);
    return static_cast<uint16_t>(readError);
}

// Opens the object walked to itself, through its descriptor's name in /proc: the entry in
// the folder may have been swapped since (for a FIFO, a device, a link elsewhere), and a
// serial line's or a tape's open has effects of its own. Where /proc is not there, or the
// walk's descriptors left none free, by its entry in the folder the walk held open, without
// following a link; then only the check after the open holds, and what was swapped in
// there in the meantime is opened before that check finds it no regular file and closes it.
// Never waits (a FIFO opened for reading would wait for a writer). Closes the object.
uint16_t openHeld(HeldName& held, FileAccess wanted, int& handle) {
    const int flags =
        (wanted == FileAccess::readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string self = "/proc/self/fd/" + std::to_string(held.object);
    int fd = openUninterrupted(AT_FDCWD, self.c_str(), flags);
    const int error = errno;
    const bool noProc = fd < 0 && error == ENOENT && access("/proc/self/fd", F_OK) != 0;
    const bool noDescriptor = fd < 0 && error == EMFILE;
    close(held.object);
    held.object = -1;
    if (noProc || noDescriptor)
        fd = openUninterrupted(held.folder, held.entry.c_str(), flags | O_NOFOLLOW);
    else
        errno = error;
    handle = fd;
    return static_cast<uint16_t>(errnoOf(fd));
}

uint16_t kindOf(int handle, ObjectKind& kind, FileIdentity& id) {
    struct stat st;
    if (statUninterrupted(handle, st) != 0)
        return static_cast<uint16_t>(errno);
    kind = kindOfMode(st.st_mode);
    id = identityOfStat(st);
    return 0;
}

uint16_t waitAgain(int handle) {
    const int flags = fcntl(handle, F_GETFL);
    return static_cast<uint16_t>(
        flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) < 0 ? errno : 0);
}

uint16_t heldIdentity(const HeldName& held, FileIdentity& id) {
    id = held.id;
    return 0;
}

uint16_t closeFile(int handle) {
    return static_cast<uint16_t>(close(handle) == 0 || errno == EINTR ? 0 : errno);
}

bool leadsNowhere(uint16_t error) {
    return error == ENOENT || error == ELOOP || error == ENOTDIR;
}

} // namespace

WalkPrimitives walkPrimitives = {openEntry,   openRoot, stepFacts, readLink, closeHandle,
                                 runningUser, AT_FDCWD, ENOENT,    ELOOP};

OpenPrimitives openPrimitives = {walkName,  listFolder,   openHeld,     kindOf,
                                 waitAgain, heldIdentity, closeWalked,  closeFile,
                                 false,     ENOENT,       leadsNowhere, EWOULDBLOCK};
