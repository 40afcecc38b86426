// The data file in a folder nested deeper than a relative name may reach on Windows (260
// characters, the current directory's path included): found, read and written.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "data_file.h"
#include "raider_fixture.h"

namespace {

// Made, written and removed by long paths, which reach any depth.
struct DeepFolder {
    DeepFolder() {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        path = L"\\\\?\\" + std::wstring(temp, n) + L"vornakil-deep-" +
               std::to_wstring(GetCurrentProcessId());
        made.push_back(path);
        CreateDirectoryW(path.c_str(), nullptr);
        while (path.size() < 300) {
            path += L"\\a-folder-nested-deep-within-the-last";
            made.push_back(path);
            CreateDirectoryW(path.c_str(), nullptr);
        }
        GetCurrentDirectoryW(MAX_PATH, before);
    }
    ~DeepFolder() {
        SetCurrentDirectoryW(before);
        DeleteFileW(file().c_str());
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            RemoveDirectoryW(it->c_str());
    }
    std::wstring file() const {
        return path + L"\\vornakil.DAT";
    }
    void write(const std::string& bytes) const {
        const HANDLE h = CreateFileW(file().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD n = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        CloseHandle(h);
        ASSERT_EQ(n, bytes.size());
    }
    std::string read() const {
        const HANDLE h = CreateFileW(file().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string bytes(1000, '\0');
        DWORD n = 0;
        ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        CloseHandle(h);
        bytes.resize(n);
        return bytes;
    }

    std::wstring path;
    std::vector<std::wstring> made;
    wchar_t before[MAX_PATH] = {};
};

TEST(DeepFolder, TheDataFileIsFoundReadAndWritten) {
    DeepFolder deep;
    ASSERT_GT(deep.path.size(), 260u + 4);
    const std::string old = recordBytes(Raider{}) + recordBytes(Raider{"Grak", "Hulk", 17});
    deep.write(old);
    ASSERT_TRUE(SetCurrentDirectoryW(deep.path.c_str())) << GetLastError();

    VornakilFile f;
    openDataFile(f, FileAccess::readWrite);
    ASSERT_EQ(ioResult(), 0);
    // Opened by its full path in the long form, which no depth defeats.
    EXPECT_TRUE(f.name.starts_with("\\\\?\\")) << f.name;
    EXPECT_TRUE(f.name.ends_with("\\a-folder-nested-deep-within-the-last\\vornakil.DAT"))
        << f.name;
    EXPECT_EQ(recordCount(f), 2);
    seekSlot(f, 1);
    VornakilRecord r;
    readRecord(f, r);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(recordBytes(r), recordBytes(Raider{"Grak", "Hulk", 17}));

    const Raider written{"Vex", "Shade", 42};
    seekSlot(f, 1);
    writeRecord(f, raiderRecord(written));
    EXPECT_EQ(ioResult(), 0);
    closeDataFile(f);
    EXPECT_EQ(deep.read(), recordBytes(Raider{}) + recordBytes(written));
}

} // namespace
