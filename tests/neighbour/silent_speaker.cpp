// The speaker for the neighbour loop's runs: silent, and its pauses take no time, so that the
// creator's tones after a failed write (1.7 s of them) do not slow the loop down. Defined
// here, the platform library's speaker is never linked in.
#include "speaker.h"

void speakerToneOn(int) {}
void speakerToneOff() {}
void speakerPause(int) {}
void speakerClose() {}
