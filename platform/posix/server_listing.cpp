#include "server_listing.h"

#include <dirent.h>
#include <sys/vfs.h>

#include <strings.h>

#include <cstring>
#include <string>

namespace {

// The file systems whose clients keep what they learnt of a name: statfs's f_type.
constexpr long cifsMagic = 0xFF534D42;
constexpr long smb2Magic = 0xFE534D42;
constexpr long nfsMagic = 0x6969;

bool onNetworkFileSystem(const std::string& folder) {
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0)
        return false;
    const long type = static_cast<long>(fs.f_type);
    return type == cifsMagic || type == smb2Magic || type == nfsMagic;
}

} // namespace

Listed serverListing(const char* name, const struct stat& looked, uint64_t& inode) {
    inode = static_cast<uint64_t>(looked.st_ino);
    const char* slash = std::strrchr(name, '/');
    const std::string folder = slash == nullptr ? "." : std::string(name, slash + 1);
    const char* entry = slash == nullptr ? name : slash + 1;
    struct stat link;
    // A link's entry lists the link, not what it leads to: only a plain entry can be told.
    if (!S_ISREG(looked.st_mode) || lstat(name, &link) != 0 || !S_ISREG(link.st_mode) ||
        !onNetworkFileSystem(folder))
        return Listed::asLooked;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return Listed::asLooked;
    // An SMB server finds a name without regard to case: the name looked at may be spelled
    // otherwise than the entry it found. The entry spelled alike counts first.
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, entry) == 0) {
            found = true;
            inode = static_cast<uint64_t>(e->d_ino);
            break;
        }
        if (!found && strcasecmp(e->d_name, entry) == 0) {
            found = true;
            inode = static_cast<uint64_t>(e->d_ino);
        }
    }
    closedir(dir);
    if (!found) {
        inode = 0;
        return Listed::noFile;
    }
    return inode == static_cast<uint64_t>(looked.st_ino) ? Listed::asLooked : Listed::otherFile;
}
