// For the Windows test programs, given paths of this machine by the tests: a Unix path as
// Wine shows it to Windows programs, on its drive Z: (the root).
#pragma once

#include <string>

inline std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
