#include "scratch_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vornakil-test-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a scratch directory: " << std::strerror(errno);
    else
        path = pattern;
}

ScratchDir::~ScratchDir() {
    if (path.empty())
        return;
    std::error_code ignored;
    // A test may have taken permissions away; give them back so everything goes.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string ScratchDir::file(std::string_view name) const {
    return path + "/" + std::string(name);
}

void writeFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::optional<std::string> readFileBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

OwnerMayRead::OwnerMayRead(const std::string& p) : path(p) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (st.st_mode & S_IRUSR) != 0)
        return;
    if (chmod(path.c_str(), (st.st_mode & 07777) | S_IRUSR) == 0)
        mode = st.st_mode & 07777;
}

OwnerMayRead::~OwnerMayRead() {
    if (mode != 0)
        chmod(path.c_str(), static_cast<mode_t>(mode));
}

void writeSilentSoundConfig(const std::string& home) {
    writeFileBytes(home + "/.asoundrc", "pcm.!default { type null }\n");
}
