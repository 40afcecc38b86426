// Reads a PCM WAV file of 16-bit samples, as the sound system's file device writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavData {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<std::int16_t> samples; // interleaved when there is more than one channel
};

// False with a reason in *error when the file is missing or not 16-bit PCM WAV. A data
// chunk whose size field runs past the end of the file is taken to the end of the file.
bool readWav(const std::string& path, WavData* wav, std::string* error);
