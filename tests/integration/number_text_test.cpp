// The statistics screen's number texts: trimmed, read, padded and given a thousands comma.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "number_text.h"

namespace {

TEST(NumberText, TrimSpacesRemovesOnlySpacesAtBothEnds) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"", ""},         {"   ", ""},       {"  7500", "7500"}, {"7500  ", "7500"},
        {" 1 2 ", "1 2"}, {"\t12 ", "\t12"}, {" 12\t", "12\t"},  {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator::trimSpaces(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(NumberText, ValueOfTextReadsTheWholeTrimmedTextOrGivesZero) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {" 7500", 7500},
        {"  1590  ", 1590},
        {"-42", -42},
        {"+17", 17},
        {"0999", 999},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"    ", 0},
        {"-", 0},
        {"12a", 0},
        {"1 2", 0},
        {"1,000", 0},
        {"\t12", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator::valueOfText(c.text), c.value) << '"' << c.text << '"';
}

// A trailing space counts as one of the last three characters.
TEST(NumberText, WithThousandsCommaGoesBeforeTheLastThreeCharacters) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {" 7500", " 7,500"},     {"16235", "16,235"}, {"  1000", "  1,000"}, {"   999", "   999"},
        {"1000", "1,000"},       {"-5000", "-5000"},  {"12a4", "12a4"},      {"", ""},
        {" 32767 ", " 327,67 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator::withThousandsComma(c.text), c.shown) << '"' << c.text << '"';
}

// The number texts as the statistics screen builds them.
TEST(NumberText, NumberTextsOfFightersShieldsAndCorbomite) {
    struct Case {
        int32_t value;
        int width;
        bool comma;
        const char* shown;
    };
    const Case cases[] = {
        {7500, 5, true, " 7,500"},    {16235, 5, true, "16,235"},  {23734, 5, true, "23,734"},
        {400, 6, true, "   400"},     {999, 6, true, "   999"},    {1000, 6, true, "  1,000"},
        {1590, 6, true, "  1,590"},   {32767, 6, true, " 32,767"}, {349, 6, false, "   349"},
        {1590, 6, false, "  1590"},   {50, 6, false, "    50"},    {-1, 5, true, "   -1"},
        {123456, 5, false, "123456"},
    };
    for (const Case& c : cases) {
        std::string text = creator::paddedNumber(c.value, c.width);
        if (c.comma)
            text = creator::withThousandsComma(text);
        EXPECT_EQ(text, c.shown) << c.value;
    }
}

} // namespace
