// The long form of a Windows path, in which no length limit applies: the system takes it
// as it is, without making it whole first.
#pragma once

#include <string>

// A full path, as the system makes one whole (every "." and ".." gone, backslashes only):
// "C:\games\x" is "\\?\C:\games\x", a share's "\\server\share\x" is
// "\\?\UNC\server\share\x", and one already in a long or device form ("\\?\", "\\.\")
// stays as it is.
std::wstring longFormOf(const std::wstring& fullPath);
