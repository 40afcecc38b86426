// A recorded square wave as its half-waves, and the tones found in it: for a recording
// of the PC speaker, whose tones are square waves and whose silences the recording leaves
// out.
#pragma once

#include <string>
#include <vector>

#include "wav_reader.h"

struct HalfWave {
    int sign; // 1 high, -1 low, 0 silent
    double ms;
};

// The first channel's runs of one level; a sample within 1/80 of full scale of 0 is silent.
std::vector<HalfWave> halfWaves(const WavData& wav);

// The first place at or after from where `count` half-waves in a row last, on average, half
// a period of hz to within tolerance (0.03 for 3 %), each of them within a quarter of it; -1
// when there is none.
long findTone(const std::vector<HalfWave>& waves, long from, int hz, double tolerance,
              int count = 12);
// The first half-wave at or after from that lasts ms to within tolerance, or at least ms
// when atLeast; -1 when there is none.
long findHalfWave(const std::vector<HalfWave>& waves, long from, double ms, double tolerance,
                  bool atLeast = false);
