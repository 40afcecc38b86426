#include "console_speaker.h"

#include <initializer_list>

namespace {

constexpr int highestSilentHz = 18;

void renewBound(ConsoleSpeaker& s, const ConsoleSoundCalls& calls, int ms) {
    if (s.count == 0 || s.lost)
        return;
    if (calls.timedTone(s.fd, s.count, ms + toneBoundMs) != 0)
        s.lost = true;
}

} // namespace

int pitCount(int hz) {
    return pitHz / hz;
}

int consoleSpeakerDescriptor(const ConsoleSoundCalls& calls) {
    if (!calls.hasToneDevice())
        return -1;
    for (int fd : {1, 2, 0}) {
        // Turning the speaker off is the probe: it changes nothing a keeper could hear.
        if (calls.keyboardType(fd) == 0 && calls.setSound(fd, 0) == 0)
            return fd;
    }
    return -1;
}

void consoleToneOn(ConsoleSpeaker& s, const ConsoleSoundCalls& calls, int hz) {
    if (hz <= highestSilentHz)
        return;
    s.count = pitCount(hz);
    renewBound(s, calls, 0);
}

void consoleToneOff(ConsoleSpeaker& s, const ConsoleSoundCalls& calls) {
    s.count = 0;
    if (!s.lost && calls.setSound(s.fd, 0) != 0)
        s.lost = true;
}

void consolePause(ConsoleSpeaker& s, const ConsoleSoundCalls& calls, int ms) {
    while (ms > 0) {
        const int slice = ms < pauseSliceMs ? ms : pauseSliceMs;
        renewBound(s, calls, slice);
        if (!calls.sleepMs(slice))
            return; // a signal: the caller acts on it
        ms -= slice;
    }
}
