#include "wav_reader.h"

#include <fstream>
#include <iterator>

namespace {

std::uint32_t le32(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<unsigned char>& bytes, size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool fail(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

} // namespace

bool readWav(const std::string& path, WavData* wav, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(error, "cannot open " + path);
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        return fail(error, "not a RIFF WAVE file");
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::string id(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(at) + 4);
        size_t size = le32(bytes, at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size()) {
                return fail(error, "short fmt chunk");
            }
            if (le16(bytes, body) != 1) {
                return fail(error, "not PCM");
            }
            wav->channels = le16(bytes, body + 2);
            wav->sampleRate = static_cast<int>(le32(bytes, body + 4));
            wav->bitsPerSample = le16(bytes, body + 14);
            if (wav->bitsPerSample != 16) {
                return fail(error, "not 16-bit samples");
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                return fail(error, "data chunk before fmt chunk");
            }
            size_t end = size > bytes.size() - body ? bytes.size() : body + size;
            wav->samples.clear();
            for (size_t i = body; i + 1 < end; i += 2) {
                wav->samples.push_back(static_cast<std::int16_t>(le16(bytes, i)));
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    return fail(error, "no data chunk");
}
