// Which name in the current folder is the data file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "open_primitives.h"

// ASCII letters only: any other byte must match as it is.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// An entry of a folder's listing: its name and the file's number on its device.
struct ListedEntry {
    std::string name;
    uint64_t file = 0;
};

// The entry a name finds in a listing where the server matches names without regard to
// case (SMB): the entry spelled alike, else the first spelled otherwise; nullptr for none.
const ListedEntry* entryFound(const std::vector<ListedEntry>& entries, std::string_view name);

// The regular file the data file's name stands for, held by the look that found it: what
// is opened later is that very file. Returns 0, or the error, with nothing held.
uint16_t findDataFile(HeldName& held);
