// The game's moves on its data file as another node of a network share makes them, through
// that node's own mount: for the share tools (share_peer on node B, share_creator on node A).
// Plain system calls, nothing of the programs'.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace shareMoves {

constexpr long slotStart = 70;
constexpr long recordLength = 70;

// The game's record for slot 1: a raider no run of the creator makes.
inline std::string gameRecord() {
    std::string r(recordLength, '\0');
    const std::string name = "Node B Raider";
    r[0] = static_cast<char>(name.size());
    r.replace(1, name.size(), name);
    r[52] = 7; // location 7
    return r;
}

inline bool writeAt(int fd, const std::string& bytes, off_t at) {
    return pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
}

// The game writing its record into slot 1 in place, then syncing it.
inline bool writeSlotOne(const char* file) {
    const int fd = open(file, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAt(fd, gameRecord(), slotStart) && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// The file's bytes; empty when it cannot be read whole.
inline std::string fileBytes(const char* file) {
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return n < 0 ? std::string() : bytes;
}

// The game saving what it holds (`held`, the file as it read it earlier) with its own record
// in slot 1: the whole file written anew beside the old one, then renamed over the name. It
// reads nothing of the old file then, so no lock on it stands in the way.
inline bool saveByRename(const char* file, std::string held) {
    if (held.size() < static_cast<size_t>(slotStart + recordLength))
        return false;
    held.replace(slotStart, recordLength, gameRecord());
    const std::string fresh = std::string(file) + ".NEW";
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = writeAt(fd, held, 0) && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(fresh.c_str(), file) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

} // namespace shareMoves
