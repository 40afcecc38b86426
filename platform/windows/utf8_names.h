// Names are kept in UTF-8 and handed to the system in UTF-16.
#pragma once

#include <string>

std::wstring wideOf(const char* utf8);
std::string utf8Of(const std::wstring& wide);
