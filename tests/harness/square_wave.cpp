#include "square_wave.h"

#include <cmath>

std::vector<HalfWave> halfWaves(const WavData& wav) {
    std::vector<HalfWave> waves;
    const size_t step = wav.channels > 0 ? static_cast<size_t>(wav.channels) : 1;
    const double msPerSample = 1000.0 / wav.sampleRate;
    for (size_t i = 0; i < wav.samples.size(); i += step) {
        const int v = wav.samples[i];
        const int sign = std::abs(v) < 32768 / 80 ? 0 : v > 0 ? 1 : -1;
        if (!waves.empty() && waves.back().sign == sign)
            waves.back().ms += msPerSample;
        else
            waves.push_back({sign, msPerSample});
    }
    return waves;
}

long findTone(const std::vector<HalfWave>& waves, long from, int hz, double tolerance, int count) {
    const double half = 500.0 / hz;
    const long n = static_cast<long>(waves.size());
    for (long i = from < 0 ? 0 : from; i + count <= n; ++i) {
        double total = 0;
        bool sounding = true;
        // Every half-wave near the tone's own, so that a stretch across the end of one tone
        // and the start of the next never passes for a tone between the two.
        for (long k = i; k < i + count && sounding; ++k) {
            const HalfWave& w = waves[static_cast<size_t>(k)];
            sounding = w.sign != 0 && std::abs(w.ms - half) <= 0.25 * half;
            total += w.ms;
        }
        if (sounding && std::abs(total / count - half) <= tolerance * half)
            return i;
    }
    return -1;
}

long findHalfWave(const std::vector<HalfWave>& waves, long from, double ms, double tolerance,
                  bool atLeast) {
    for (long i = from < 0 ? 0 : from; i < static_cast<long>(waves.size()); ++i) {
        const HalfWave& w = waves[static_cast<size_t>(i)];
        if (w.sign == 0)
            continue;
        if (atLeast ? w.ms >= ms * (1 - tolerance) : std::abs(w.ms - ms) <= tolerance * ms)
            return i;
    }
    return -1;
}
