// A fresh temporary directory per test, and whole-file reads and writes of bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Made under the system's temporary directory; removed with everything in it when the
// ScratchDir goes away.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path;
    // path + "/" + name
    std::string file(std::string_view name) const;
};

// Replaces the file's contents; a failure is a test failure.
void writeFileBytes(const std::string& path, std::string_view bytes);
// std::nullopt when the file cannot be read (missing, a directory, ...).
std::optional<std::string> readFileBytes(const std::string& path);
