#include "server_listing.h"

#include <dirent.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "name_search.h"

namespace {

// The file systems whose clients keep what they learnt of a name: statfs's f_type, whose
// width differs between architectures (32 bits on armhf, where SMB's numbers look negative).
constexpr uint32_t cifsMagic = 0xFF534D42;
constexpr uint32_t smb2Magic = 0xFE534D42;
constexpr uint32_t nfsMagic = 0x6969;

bool isNetworkFileSystem(const struct statfs& fs) {
    const auto type = static_cast<uint32_t>(fs.f_type);
    return type == cifsMagic || type == smb2Magic || type == nfsMagic;
}

// Made again when a signal interrupts it; 0, or the call's error.
template <typename Call> int uninterrupted(Call call) {
    int result;
    do
        result = call();
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// The folder's entries as the system lists them; 0, or the listing's error.
int listEntries(const std::string& folder, std::vector<ListedEntry>& entries) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return errno;
    errno = 0;
    const dirent* e;
    while ((e = readdir(dir)) != nullptr)
        entries.push_back({e->d_name, static_cast<uint64_t>(e->d_ino)});
    const int error = errno;
    closedir(dir);
    return error;
}

} // namespace

int serverListing(const char* name, const struct stat& looked, Listed& listed, uint64_t& inode) {
    listed = Listed::asLooked;
    inode = static_cast<uint64_t>(looked.st_ino);
    const char* slash = std::strrchr(name, '/');
    const std::string folder = slash == nullptr ? "." : std::string(name, slash + 1);
    const char* entry = slash == nullptr ? name : slash + 1;
    if (!S_ISREG(looked.st_mode))
        return 0;
    struct statfs fs;
    if (const int error = uninterrupted([&] { return statfs(folder.c_str(), &fs); }))
        return error;
    if (!isNetworkFileSystem(fs))
        return 0;
    // A link's entry lists the link, not what it leads to: only a plain entry can be told.
    struct stat link;
    if (const int error = uninterrupted([&] { return lstat(name, &link); })) {
        if (error != ENOENT)
            return error;
        listed = Listed::noFile;
        inode = 0;
        return 0;
    }
    if (!S_ISREG(link.st_mode))
        return 0;
    std::vector<ListedEntry> entries;
    if (const int error = listEntries(folder, entries))
        return error;
    const ListedEntry* found = entryFound(entries, entry);
    inode = found != nullptr ? found->file : 0;
    if (inode != static_cast<uint64_t>(looked.st_ino))
        listed = found != nullptr ? Listed::otherFile : Listed::noFile;
    return 0;
}
