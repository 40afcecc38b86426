#include <gtest/gtest.h>

#include <string>

#include "long_path.h"

namespace {

TEST(LongPath, FullPathsTakeTheirLongForm) {
    const struct {
        const wchar_t* full;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\games\\vornakil.DAT", L"\\\\?\\C:\\games\\vornakil.DAT"},
        {L"Z:\\", L"\\\\?\\Z:\\"},
        {L"\\\\server\\share\\games\\vornakil.DAT",
         L"\\\\?\\UNC\\server\\share\\games\\vornakil.DAT"},
        {L"\\\\?\\C:\\games\\vornakil.DAT", L"\\\\?\\C:\\games\\vornakil.DAT"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(longFormOf(c.full), c.expected) << testing::PrintToString(std::wstring(c.full));
}

} // namespace
