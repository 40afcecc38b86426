#include "name_search.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::string_view upperCaseDataFileName = "VORNAKIL.DAT";
constexpr std::string_view lowerCaseDataFileName = "vornakil.dat";

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What a name stands for. A folder, a device or a link that leads nowhere is passed over,
// so that it never hides the file under another spelling; a name that cannot be looked at
// (an I/O error, say) ends the search with its error.
enum class NameHolds { file, nothing, unknown };

NameHolds lookAtName(const std::string& name, HeldName& held, uint16_t& error) {
    error = openPrimitives.lookAt(name, held);
    if (error == 0 && held.kind == ObjectKind::regular)
        return NameHolds::file;
    if (error == 0) {
        openPrimitives.letGo(held);
        return NameHolds::nothing;
    }
    return openPrimitives.leadsNowhere(error) ? NameHolds::nothing : NameHolds::unknown;
}

// The first of the names that stands for a regular file: true with it held. False with
// `error` that of a name that could not be looked at, else `none`.
bool firstFile(const std::vector<std::string>& names, uint16_t none, HeldName& held,
               uint16_t& error) {
    for (const std::string& name : names) {
        const NameHolds holds = lookAtName(name, held, error);
        if (holds == NameHolds::file)
            return true;
        if (holds == NameHolds::unknown)
            return false;
    }
    error = none;
    return false;
}

// The names in the current folder that match the data file's without regard to case, in
// byte order. Returns 0, or the error of the listing.
uint16_t matchingNames(std::vector<std::string>& names, bool& listable) {
    std::vector<std::string> all;
    const uint16_t error = openPrimitives.listFolder(all, listable);
    for (const std::string& name : all)
        if (sameNameIgnoringCase(name, dataFileName))
            names.push_back(name);
    // Upper case sorts before lower case, so byte order puts "VORNAKIL.DAT" first.
    std::sort(names.begin(), names.end());
    return error;
}

} // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

const ListedEntry* entryFound(const std::vector<ListedEntry>& entries, std::string_view name) {
    const ListedEntry* otherwise = nullptr;
    for (const ListedEntry& e : entries) {
        if (e.name == name)
            return &e;
        if (otherwise == nullptr && sameNameIgnoringCase(e.name, name))
            otherwise = &e;
    }
    return otherwise;
}

// The exact name, else "VORNAKIL.DAT", else of the folder's names that match without regard
// to case the first in byte order; only regular files (or links to them) count. The names
// are tried first so that a folder that may be searched but not listed still gives the
// file up; there "vornakil.dat", the spelling a tool that lowers names leaves, is tried as
// well. Each name is looked at once. Where the system matches names without regard to case
// itself, the one name finds any spelling.
uint16_t findDataFile(HeldName& held) {
    const uint16_t none = openPrimitives.noSuchFile;
    uint16_t error = 0;
    if (openPrimitives.namesIgnoreCase)
        return firstFile({std::string(dataFileName)}, none, held, error) ? 0 : error;
    if (firstFile({std::string(dataFileName), std::string(upperCaseDataFileName)}, none, held,
                  error))
        return 0;
    if (error != none)
        return error;
    std::vector<std::string> listed;
    bool listable = false;
    const uint16_t listError = matchingNames(listed, listable);
    if (!listable)
        return firstFile({std::string(lowerCaseDataFileName)}, listError, held, error) ? 0 : error;
    if (listError != 0)
        return listError;
    return firstFile(listed, none, held, error) ? 0 : error;
}
