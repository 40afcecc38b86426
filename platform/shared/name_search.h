// Which name in the current folder is the data file.
#pragma once

#include <cstdint>
#include <string_view>

#include "open_primitives.h"

// ASCII letters only: any other byte must match as it is.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// The regular file the data file's name stands for, held by the look that found it: what
// is opened later is that very file. Returns 0, or the error, with nothing held.
uint16_t findDataFile(HeldName& held);
