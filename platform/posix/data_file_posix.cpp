#include "data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "data_file_state.h"
#include "file_primitives.h"
#include "path_walk.h"
#include "server_listing.h"

namespace {

constexpr std::string_view upperCaseDataFileName = "VORNAKIL.DAT";
constexpr std::string_view lowerCaseDataFileName = "vornakil.dat";

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// What a name stands for. A directory, a device or a link that leads nowhere is passed
// over, so that it never hides the file under another spelling; a name that cannot be
// looked at (an I/O error, say) ends the search with its error.
enum class NameHolds { file, other, unknown };

// Walks the name; on `file`, `walked` holds the regular file it stands for, open for looking
// at only, and otherwise nothing. `error` is the walk's.
NameHolds walkToFile(const std::string& name, WalkedName& walked, int& error) {
    error = walkName(name, walked);
    if (error == 0 && S_ISREG(walked.st.st_mode))
        return NameHolds::file;
    closeWalked(walked);
    if (error == 0)
        error = ENOENT;
    return error == ENOENT || error == ELOOP || error == ENOTDIR ? NameHolds::other
                                                                 : NameHolds::unknown;
}

// The names in the current directory that match the data file's without regard to case,
// in byte order. Returns 0, or the error of the listing; `listable` is false when the
// directory could not be listed at all.
int matchingNames(std::vector<std::string>& names, bool& listable) {
    DIR* dir = opendir(".");
    listable = dir != nullptr;
    if (dir == nullptr)
        return errno;
    errno = 0;
    while (const dirent* entry = readdir(dir))
        if (sameNameIgnoringCase(entry->d_name, dataFileName))
            names.emplace_back(entry->d_name);
    const int readError = errno;
    closedir(dir);
    // Upper case sorts before lower case, so byte order puts "VORNAKIL.DAT" first.
    std::sort(names.begin(), names.end());
    return readError;
}

// The first of the names that stands for a regular file. Returns 0, or the error: that of a
// name that could not be looked at, else `none`.
int firstFile(const std::vector<std::string>& names, int none, std::string& found,
              WalkedName& walked) {
    for (const std::string& name : names) {
        found = name;
        int error;
        const NameHolds holds = walkToFile(found, walked, error);
        if (holds != NameHolds::other)
            return holds == NameHolds::file ? 0 : error;
    }
    return none;
}

// The directory entry to open: the exact name, else "VORNAKIL.DAT", else of the entries
// whose names match without regard to case the first in byte order; only regular files
// (or links to them) count. The names are tried first so that a directory that may be
// searched but not listed still gives the file up; there "vornakil.dat", the spelling a
// tool that lowers names leaves, is tried as well. Each name is walked once, and the file
// found is held open: what is opened later is that very file. Returns 0, or the error.
int findDataFile(std::string& found, WalkedName& walked) {
    const std::vector<std::string> spelled = {std::string(dataFileName),
                                              std::string(upperCaseDataFileName)};
    const int byName = firstFile(spelled, ENOENT, found, walked);
    if (byName != ENOENT)
        return byName;
    std::vector<std::string> listed;
    bool listable = false;
    const int listError = matchingNames(listed, listable);
    if (!listable)
        return firstFile({std::string(lowerCaseDataFileName)}, listError, found, walked);
    if (listError != 0)
        return listError;
    return firstFile(listed, ENOENT, found, walked);
}

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the object walked to itself, through its descriptor's name in /proc: the entry in
// the folder may have been swapped since (for a FIFO, a device, a link elsewhere), and a
// serial line's or a tape's open has effects of its own. Where /proc is not there, or the
// walk's descriptors left none free, by its entry in the folder the walk held open, without
// following a link; then only the check after the open holds, and what was swapped in
// there in the meantime is opened before that check finds it no regular file and closes it.
// Closes the object.
int openChecked(WalkedName& walked, int flags) {
    const std::string self = "/proc/self/fd/" + std::to_string(walked.object);
    int fd = openUninterrupted(AT_FDCWD, self.c_str(), flags);
    const int error = errno;
    const bool noProc = fd < 0 && error == ENOENT && access("/proc/self/fd", F_OK) != 0;
    const bool noDescriptor = fd < 0 && error == EMFILE;
    close(walked.object);
    walked.object = -1;
    if (noProc || noDescriptor)
        return openUninterrupted(walked.folder, walked.entry.c_str(), flags | O_NOFOLLOW);
    errno = error;
    return fd;
}

// Opens the regular file walked to, without waiting: a FIFO opened for reading would wait
// for a writer. The file opened must be the one walked to; anything else is taken as no
// data file at all. Closes what the walk held.
uint16_t openWalked(WalkedName& walked, FileAccess access, int& opened) {
    const int mode = access == FileAccess::readOnly ? O_RDONLY : O_RDWR;
    // Another program's lease (a network file system's delegation, a file server's
    // oplock) makes this open fail at once; the holder has been asked to give it up.
    const int fd = openChecked(walked, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int openError = errno;
    closeWalked(walked);
    if (fd < 0)
        return openError == EWOULDBLOCK ? ioLeaseHeld : static_cast<uint16_t>(openError);
    uint16_t error = 0;
    struct stat got;
    if (statUninterrupted(fd, got) != 0)
        error = static_cast<uint16_t>(errno);
    else if (!S_ISREG(got.st_mode) || !sameObject(got, walked.st))
        error = ENOENT;
    const int flags = error == 0 ? fcntl(fd, F_GETFL) : 0;
    if (error == 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0))
        error = static_cast<uint16_t>(errno);
    if (error != 0) {
        close(fd);
        return error;
    }
    opened = fd;
    return 0;
}

} // namespace

// A run that writes follows no link another user could have aimed elsewhere: the walk says
// which one it met first, and the file is not opened.
void openDataFile(VornakilFile& f, FileAccess access) {
    if (f.isOpen)
        closeDataFile(f);
    f.refusedLink.clear();
    std::string name;
    WalkedName walked;
    if (const int error = findDataFile(name, walked)) {
        failIo(static_cast<uint16_t>(error));
        return;
    }
    if (access == FileAccess::readWrite && !walked.unsafeLink.empty()) {
        f.refusedLink = walked.unsafeLink;
        closeWalked(walked);
        failIo(ioLinkRefused);
        return;
    }
    int fd = -1;
    if (const uint16_t error = openWalked(walked, access, fd)) {
        failIo(error);
        return;
    }
    f.handle = fd;
    f.name = name;
    f.isOpen = true;
    f.seekError = 0;
}

namespace systemCall {

static uint16_t errnoOr(bool ok) {
    return ok ? 0 : static_cast<uint16_t>(errno);
}

// A call interrupted by a signal is made again.
template <typename Call> static ssize_t unlessInterrupted(Call call) {
    ssize_t n;
    do
        n = call();
    while (n < 0 && errno == EINTR);
    return n;
}

// An SMB share's server enforces the locks its clients take: a read or write of a range
// another node (or another open on this one) holds is refused, and the cifs client answers
// EACCES. On an open file little else gives it (an NFS server that no longer grants the
// access), and that too is a read or write refused with nothing moved.
Moved failedTransfer(uint32_t error) {
    Moved m;
    m.error = static_cast<uint16_t>(error);
    m.heldElsewhere = error == EACCES;
    return m;
}

static Moved moved(ssize_t n) {
    if (n < 0)
        return failedTransfer(static_cast<uint32_t>(errno));
    Moved m;
    m.bytes = static_cast<size_t>(n);
    return m;
}

uint16_t seekTo(int fd, int64_t offset) {
    return errnoOr(lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0);
}

uint16_t position(int fd, int64_t& offset) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    offset = at;
    return errnoOr(at >= 0);
}

uint16_t size(int fd, int64_t& bytes) {
    struct stat st;
    const bool ok = fstat(fd, &st) == 0;
    bytes = ok ? st.st_size : 0;
    return errnoOr(ok);
}

Moved readHere(int fd, uint8_t* bytes, size_t size) {
    return moved(unlessInterrupted([&] { return read(fd, bytes, size); }));
}

Moved writeHere(int fd, const uint8_t* bytes, size_t size) {
    return moved(unlessInterrupted([&] { return write(fd, bytes, size); }));
}

Moved readAt(int fd, uint8_t* bytes, size_t size, int64_t offset) {
    return moved(unlessInterrupted([&] { return pread(fd, bytes, size, offset); }));
}

uint16_t sync(int fd) {
    return errnoOr(unlessInterrupted([&] { return fdatasync(fd); }) == 0);
}

// A write past the file size limit stores what fits below it and fails: the range must lie
// wholly below the limit before the first byte goes. Blocks are set aside without changing
// the size, so a hole filled by the write cannot meet a full disk halfway.
uint16_t reserve(int fd, int64_t start, int64_t length) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(start + length) > limit.rlim_cur)
        return EFBIG;
    if (unlessInterrupted([&] {
            return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                             static_cast<off_t>(length));
        }) == 0)
        return 0;
    // A file system that sets no blocks aside (or a file that is not on a disk) leaves the
    // write to find out.
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL || errno == ENODEV
               ? 0
               : static_cast<uint16_t>(errno);
}

static bool setRangeLock(int fd, int64_t start, int64_t length, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

RangeLock lockRange(int fd, int64_t start, int64_t length, bool exclusive) {
    if (setRangeLock(fd, start, length, exclusive ? F_WRLCK : F_RDLCK))
        return RangeLock::locked;
    // ENOLCK, EINVAL, EOPNOTSUPP: a file system without locks.
    return errno == EAGAIN || errno == EACCES ? RangeLock::heldElsewhere : RangeLock::unsupported;
}

void unlockRange(int fd, int64_t start, int64_t length) {
    setRangeLock(fd, start, length, F_UNLCK);
}

// EINTR is no failure on Linux: the descriptor is gone all the same.
uint16_t closeFile(int fd) {
    return errnoOr(close(fd) == 0 || errno == EINTR);
}

static FileIdentity identityOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_nlink)};
}

uint16_t identity(int fd, FileIdentity& id) {
    struct stat st;
    const bool ok = fstat(fd, &st) == 0;
    if (ok)
        id = identityOf(st);
    return errnoOr(ok);
}

uint16_t nameIdentity(const char* name, FileIdentity& id) {
    struct stat st;
    id = {};
    int result;
    do
        result = stat(name, &st);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        id = identityOf(st);
        // A network share's client may still see the file another node renamed away.
        Listed on = Listed::asLooked;
        uint64_t listed = 0;
        if (const int error = serverListing(name, st, on, listed))
            return static_cast<uint16_t>(error);
        if (on == Listed::otherFile)
            id.file = listed;
        else if (on == Listed::noFile)
            id = {};
    } else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
        return static_cast<uint16_t>(errno);
    }
    return 0;
}

uint16_t dataFileIdentity(FileIdentity& id) {
    id = {};
    std::string name;
    WalkedName walked;
    if (findDataFile(name, walked) == 0)
        id = identityOf(walked.st);
    closeWalked(walked);
    return 0;
}

uint16_t standardStreamIdentity(int stream, FileIdentity& id) {
    struct stat st;
    id = {};
    if (fstat(stream, &st) == 0 && S_ISREG(st.st_mode))
        id = identityOf(st);
    return 0;
}

} // namespace systemCall
