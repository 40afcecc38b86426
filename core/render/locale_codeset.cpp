#include "locale_codeset.h"

std::optional<Codeset> codesetOfLocaleName(std::string_view name) {
    if (name == "C" || name == "POSIX")
        return Codeset::ascii;
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const size_t at = name.find('@', dot);
    return codesetNamed(name.substr(dot + 1, at == std::string_view::npos ? at : at - dot - 1));
}
