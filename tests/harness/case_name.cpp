/*
 * Joins the letters and digits of a phrase, raising the first after each gap: "a-b c" gives "ABC".
 */
#include "case_name.h"

#include <cctype>

std::string caseName(const char* what) {
    std::string name;
    bool upper = true;
    for (const char* p = what; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (std::isalnum(ch)) {
            name += upper ? static_cast<char>(std::toupper(ch)) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}
