// make_sample: writes a new raider file for trying out and testing the two programs.
//
//   make_sample <path>               slot 0 and twelve raiders that show what the screens
//                                    can show
//   make_sample --records N <path>   N records (slot 0 included), filled by a fixed rule,
//                                    for big files
//   make_sample --random N <path>    N records of bytes from a fixed pseudo-random
//                                    sequence: every byte value in every field
//
// The file is created; an existing file of that name is never overwritten. Exit status 0
// when written, 1 when not, 2 for a wrong command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "record.h"

namespace {

constexpr int32_t maxRecords = 1000000;

struct SampleRaider {
    std::string_view oldName; // what the name field held before; its tail stays behind
    std::string_view name;
    std::string_view ship;
    int16_t location;
    int16_t fighters;
    int16_t shields;
    int16_t corbomite;
    int16_t destination;
    int16_t grudge1;
    int16_t grudge2;
    int16_t grudge3;
    int16_t attitude;
};

// Slot 0 is never shown; its values stand out should it ever be.
constexpr SampleRaider slotZero = {
    "", "Slot zero, never shown", "Keeper's reserve", 1, 1111, 2222, 3333, 4444, 1, 2, 3, 1};

// Grudges above 0 are players; 0 and below are corporations (-15 is corporation 5).
constexpr SampleRaider sampleRaiders[] = {
    // A 21-character name: the creator's 16-character name leaves "Marsh" behind it.
    {"", "Captain Zebulon Marsh", "The Iron Gannet", 412, 1500, 2400, 30, 87, 3, -15, 12, 0},
    {"", "Orrin Blackwell", "Dustrunner", 17, 250, 400, 5, 903, 7, 18, 24, 1},
    {"", "Sable Veyra", "Widow's Lantern", 650, 4000, 5200, 120, 651, -15, -20, -11, 2},
    {"", "Grand Admiral Tessaly", "Leviathan", 999, 32767, 32767, 32767, 1, 2, -20, 32767, 3},
    {"", "Mirren Ash", "Backwash", -1, -32768, -1, -500, -32768, -32768, -1, 0, 4},
    // Code page 437 in octal: "Çelik Straße ╔═╗" (0x80 Ç, 0xE1 ß, 0xC9 0xCD 0xBB ╔═╗) on
    // "░▒▓ Grün █" (0xB0 0xB1 0xB2, 0x81 ü, 0xDB).
    {"", "\200elik Stra\341e \311\315\273", "\260\261\262 Gr\201n \333", 333, 800, 900, 45, 334,
     -12, 5, -13, 5},
    {"", "Hobb Quillon", "Snare of Ketch", 88, 60, 75, 0, 88, 9, 9, -14, 6},
    {"", "Ilsa Dunmore", "Bastion", 201, 9000, 12000, 800, 201, -18, 21, -19, 7},
    // Unused (location 0): shown as " <Unused Vornakil>" with no attitude word.
    {"", "Kestrel Ombrane of Vey", "", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // Both fields at the full 25 characters.
    {"", "Vantablack Corsair Regent", "The Unending Nightfall II", 777, 12345, 23456, 999, 778, 22,
     -16, 4, 1},
    // "Vane" stored over a longer name: the old characters stay behind the length.
    {"Thessaly Moorcroft-Vane", "Vane", "Brigand", 45, 300, 300, 10, 46, 2, -17, 15, 4},
    // An attitude outside 0 to 7 reads as scouting; grudge -10 is corporation 0.
    {"", "Nix Halloran", "Odd Duck", 540, 100, 100, 1, 541, 1, -10, -11, 9},
};

VornakilRecord makeRecord(const SampleRaider& s) {
    VornakilRecord r;
    assignShortString(r.name, s.oldName);
    assignRaider(r, s);
    return r;
}

// Slot k of a big file: its number in the name, every slot used, all attitudes and both
// kinds of grudge in turn.
VornakilRecord generatedRecord(int32_t k) {
    VornakilRecord r;
    assignShortString(r.name, "Raider " + std::to_string(k));
    assignShortString(r.ship, "Ship " + std::to_string(k));
    r.location = static_cast<int16_t>(1 + k % 999);
    r.fighters = static_cast<int16_t>(k * 7 % 32768);
    r.shields = static_cast<int16_t>(k * 13 % 32768);
    r.corbomite = static_cast<int16_t>(k % 1000);
    r.destination = static_cast<int16_t>(1 + k * 3 % 999);
    r.grudge1 = static_cast<int16_t>(1 + k % 24);
    r.grudge2 = static_cast<int16_t>(-11 - k % 10);
    r.grudge3 = static_cast<int16_t>(k % 2 == 0 ? 2 + k % 23 : -11 - k % 10);
    r.attitude = static_cast<int16_t>(k % 8);
    return r;
}

void appendRecord(std::vector<uint8_t>& out, const VornakilRecord& r) {
    uint8_t bytes[recordSize];
    encodeRecord(r, bytes);
    out.insert(out.end(), bytes, bytes + recordSize);
}

std::vector<uint8_t> sampleFile() {
    std::vector<uint8_t> out;
    appendRecord(out, makeRecord(slotZero));
    for (const SampleRaider& s : sampleRaiders)
        appendRecord(out, makeRecord(s));
    return out;
}

std::vector<uint8_t> generatedFile(int32_t records) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(records) * recordSize);
    for (int32_t k = 0; k < records; ++k)
        appendRecord(out, k == 0 ? makeRecord(slotZero) : generatedRecord(k));
    return out;
}

std::vector<uint8_t> randomFile(int32_t records) {
    std::vector<uint8_t> out(static_cast<size_t>(records) * recordSize);
    // xorshift32 from a fixed seed: the same file every time.
    uint32_t x = 2463534242u;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns the exit status: 0 written, 1 not.
int writeNewFile(const char* path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            std::fprintf(stderr, "make_sample: %s already exists; it is left as it is\n", path);
        else
            std::fprintf(stderr, "make_sample: cannot create %s: %s\n", path, std::strerror(error));
        return 1;
    }
    const bool written = writeAll(fd, bytes);
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "make_sample: cannot write %s: %s\n", path,
                     std::strerror(written ? errno : writeError));
        // The file is ours and incomplete: leave nothing half-written behind.
        unlink(path);
        return 1;
    }
    return 0;
}

int usage() {
    std::fputs("usage: make_sample <path>\n"
               "       make_sample --records N <path>   (N from 0 to 1000000)\n"
               "       make_sample --random N <path>\n",
               stderr);
    return 2;
}

bool parseCount(std::string_view text, int32_t& count) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    return error == std::errc() && stop == end && count >= 0 && count <= maxRecords;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1][0] != '-')
        return writeNewFile(argv[1], sampleFile());
    int32_t count = 0;
    if (argc == 4 && std::string_view(argv[1]) == "--records" && parseCount(argv[2], count))
        return writeNewFile(argv[3], generatedFile(count));
    if (argc == 4 && std::string_view(argv[1]) == "--random" && parseCount(argv[2], count))
        return writeNewFile(argv[3], randomFile(count));
    return usage();
}
