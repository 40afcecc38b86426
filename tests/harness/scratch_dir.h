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

// Makes `home` a home whose sound device takes the creator's tones without keeping time
// (ALSA's null device in its .asoundrc), so that tones neither sound nor slow a test down.
void writeSilentSoundConfig(const std::string& home);

// Lends its owner read permission on a file or directory while a check looks at it, and puts
// the mode back after: a test run by an ordinary user can then see what it made unreadable
// to that user, as root sees it anyway.
struct OwnerMayRead {
    explicit OwnerMayRead(const std::string& path);
    ~OwnerMayRead();
    OwnerMayRead(const OwnerMayRead&) = delete;
    OwnerMayRead& operator=(const OwnerMayRead&) = delete;

    std::string path;
    unsigned mode = 0; // the mode to put back; 0 when nothing was changed
};
