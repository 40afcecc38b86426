#include "speaker.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "console_control.h"

namespace {

int toneHz = 0; // the tone sounding, 0 for silence

} // namespace

// Beep sounds for a given time, so a tone sounds through the pauses that follow it.
void speakerToneOn(int hz) {
    if (hz > 18)
        toneHz = hz;
}

void speakerToneOff() {
    toneHz = 0;
}

// Beep returns early where the system has no speaker to wait for (a remote session, Wine's
// bell): the rest of the pause is slept, and a Ctrl-C or the console's close cuts that short.
void speakerPause(int ms) {
    if (ms <= 0)
        return;
    const ULONGLONG start = GetTickCount64();
    if (toneHz != 0)
        Beep(static_cast<DWORD>(toneHz), static_cast<DWORD>(ms));
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (elapsed < static_cast<ULONGLONG>(ms))
        sleepUnlessNoted(static_cast<DWORD>(static_cast<ULONGLONG>(ms) - elapsed));
}

void speakerClose() {
    toneHz = 0;
}
