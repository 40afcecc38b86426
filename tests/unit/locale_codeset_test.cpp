#include <gtest/gtest.h>

#include <optional>

#include "locale_codeset.h"

namespace {

TEST(LocaleCodeset, TheNameSaysItOrLeavesItToTheLibrary) {
    struct Case {
        const char* name;
        std::optional<Codeset> codeset;
    };
    const Case cases[] = {
        {"C", Codeset::ascii},
        {"POSIX", Codeset::ascii},
        {"C.UTF-8", Codeset::utf8},
        {"en_GB.utf8", Codeset::utf8},
        {"de_DE.ISO-8859-1", Codeset::latin1},
        {"de_DE.ISO-8859-15@euro", Codeset::latin15},
        {"fr_FR.UTF-8@latin", Codeset::utf8},
        {"ru_RU.KOI8-R", Codeset::ascii},
        // A dot with nothing after it names no codeset it knows.
        {"en_US.", Codeset::ascii},
        {"en_US", std::nullopt},
        {"de_DE@euro", std::nullopt},
        // Only "C" and "POSIX" themselves: a name that merely starts so is a locale's.
        {"Cy_GB", std::nullopt},
        {"c", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesetOfLocaleName(c.name), c.codeset) << c.name;
}

} // namespace
